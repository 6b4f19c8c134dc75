# The 32-bit Windows build: Quendal.exe, self-contained (static runtime).
enable_language(RC)
add_link_options(-static -static-libgcc -static-libstdc++)
# Large-address-aware: on 64-bit Windows the 32-bit process gets 4 GiB of
# address space instead of 2, and the in-box buffer can be far larger.
add_link_options(-Wl,--large-address-aware)
if(EXISTS ${CMAKE_SOURCE_DIR}/shell/CMakeLists.txt)
  include(${CMAKE_SOURCE_DIR}/shell/CMakeLists.txt)
endif()

# The engine alone, timed, as a console program: quendal-engine-bench.exe.
add_executable(quendal-engine-bench ${CMAKE_SOURCE_DIR}/bench/engine_bench.cpp)
target_link_libraries(quendal-engine-bench PRIVATE quendal_core)
