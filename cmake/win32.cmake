# The 32-bit Windows build: Quendal.exe, self-contained (static runtime).
enable_language(RC)
add_link_options(-static -static-libgcc -static-libstdc++)
if(EXISTS ${CMAKE_SOURCE_DIR}/shell/CMakeLists.txt)
  include(${CMAKE_SOURCE_DIR}/shell/CMakeLists.txt)
endif()
