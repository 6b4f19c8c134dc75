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

# The 32-bit test program, quendal-tests32.exe (make unit32 builds it and
# tests/win32/run.sh runs it under Wine): the engine's differential tests of
# its searches and of the landmark index, and the tests of the
# normalisation's first look, compiled as Quendal.exe is so that
# they hold the 32-bit forms against the plain ones, whole scans held against
# the native build's files, and the tests of the Windows in-box buffer and
# scratch file. It is built with GoogleTest from the sources of the
# googletest package, and tests/win32/forms_main.cpp stands in for
# engine/processor.cpp.
set(QUENDAL_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources for the 32-bit tests")
if(EXISTS ${QUENDAL_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUENDAL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB QUENDAL_TESTS32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*.cpp)
  add_executable(quendal-tests32 EXCLUDE_FROM_ALL
    ${QUENDAL_TESTS32_SOURCES}
    ${CMAKE_SOURCE_DIR}/tests/bytes_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/find_text_diff_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/find_text_reuse_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/first_look_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/game_reading_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/load_whole_file_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/match_index_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/thread_team_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/word_search_test.cpp)
  target_include_directories(quendal-tests32 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(quendal-tests32 PRIVATE quendal_core gtest version)
else()
  message(STATUS "No GoogleTest sources at ${QUENDAL_GTEST_SOURCE} (the googletest package): "
                 "no 32-bit test program")
endif()
