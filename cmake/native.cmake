# The native build: the companion, the test suite and, where present, the
# benchmarks and fuzz targets.
file(GLOB CLI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cli/*.cpp)
add_executable(quendal-scan ${CLI_SOURCES})
target_link_libraries(quendal-scan PRIVATE quendal_core)
add_executable(quendal-scan-plain ${CLI_SOURCES})
target_link_libraries(quendal-scan-plain PRIVATE quendal_core_plain)

enable_testing()
find_package(GTest REQUIRED)
file(GLOB TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
# The companion's report list is tested on its own too.
add_executable(quendal_tests ${TEST_SOURCES} ${CMAKE_SOURCE_DIR}/cli/console_services.cpp)
target_link_libraries(quendal_tests PRIVATE quendal_core GTest::gtest GTest::gmock)
target_compile_definitions(quendal_tests PRIVATE
  QUENDAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QUENDAL_SCAN_PATH="$<TARGET_FILE:quendal-scan>"
  QUENDAL_SCAN_PLAIN_PATH="$<TARGET_FILE:quendal-scan-plain>")
add_dependencies(quendal_tests quendal-scan quendal-scan-plain)
include(GoogleTest)
# A test that hangs (a thread waiting for work that never comes) fails after
# ten minutes instead of holding the run; the slowest one takes well under
# a minute, under ThreadSanitizer too.
gtest_discover_tests(quendal_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

foreach(extra bench fuzz)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${extra}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${extra} ${CMAKE_BINARY_DIR}/${extra})
  endif()
endforeach()
