# The runner's performance measurements, run on demand (./dev.sh bench), not part of the tests.
add_executable(bench_minimal_cout ${PROJECT_SOURCE_DIR}/bench/programs/minimal_cout.cpp)
add_executable(bench_bare_threads ${PROJECT_SOURCE_DIR}/bench/programs/bare_threads.cpp)
target_link_libraries(bench_bare_threads PRIVATE Threads::Threads)
add_executable(bench_trivial_suite ${PROJECT_SOURCE_DIR}/bench/programs/trivial_suite.cpp)
target_link_libraries(bench_trivial_suite PRIVATE tavu_test)

# The benchmark's parts in a library of their own, which its tests (cmake/tests.cmake) link too.
file(GLOB TAVU_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
list(REMOVE_ITEM TAVU_BENCH_SOURCES ${PROJECT_SOURCE_DIR}/bench/runner_bench.cpp)
add_library(tavu_bench STATIC ${TAVU_BENCH_SOURCES})
include(cmake/program_run.cmake)
target_link_libraries(tavu_bench PUBLIC tavu_test tavu_program_run)
target_include_directories(tavu_bench PUBLIC ${PROJECT_SOURCE_DIR}/bench)
add_executable(runner_bench ${PROJECT_SOURCE_DIR}/bench/runner_bench.cpp)
target_link_libraries(runner_bench PRIVATE tavu_bench)
add_dependencies(runner_bench hardware_e2e bench_minimal_cout bench_bare_threads bench_trivial_suite)
# Whole programs timed from outside, the way a CI job pays for them.
target_compile_definitions(tavu_bench PRIVATE
  TAVU_BENCH_HARDWARE_E2E="$<TARGET_FILE:hardware_e2e>"
  TAVU_BENCH_MINIMAL_COUT="$<TARGET_FILE:bench_minimal_cout>"
  TAVU_BENCH_BARE_THREADS="$<TARGET_FILE:bench_bare_threads>"
  TAVU_BENCH_TRIVIAL_SUITE="$<TARGET_FILE:bench_trivial_suite>")

# What tests cost before they run (bench/build_cost.cpp): compiling test files with the compiler this
# build uses, building the library from clean, and fifty tests with the runner against the same
# fifty with GoogleTest (built from Debian's sources like the tests' own), stripped.
if(NOT TARGET GTest::gtest_main)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
add_executable(bench_fifty_tests ${PROJECT_SOURCE_DIR}/bench/programs/fifty_tests.cpp)
target_link_libraries(bench_fifty_tests PRIVATE tavu_test_main)
add_executable(bench_fifty_googletests ${PROJECT_SOURCE_DIR}/bench/programs/fifty_googletests.cpp)
target_link_libraries(bench_fifty_googletests PRIVATE GTest::gtest_main)
add_dependencies(runner_bench bench_fifty_tests bench_fifty_googletests)
target_compile_definitions(tavu_bench PRIVATE
  TAVU_BENCH_CXX="${CMAKE_CXX_COMPILER}"
  TAVU_BENCH_CMAKE="${CMAKE_COMMAND}"
  TAVU_BENCH_STRIP="${CMAKE_STRIP}"
  TAVU_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TAVU_BENCH_RUNNER_INCLUDE="${PROJECT_SOURCE_DIR}/runner"
  TAVU_BENCH_SCRATCH_DIR="${CMAKE_BINARY_DIR}/bench_scratch"
  TAVU_BENCH_FIFTY_TESTS="$<TARGET_FILE:bench_fifty_tests>"
  TAVU_BENCH_FIFTY_GOOGLETESTS="$<TARGET_FILE:bench_fifty_googletests>")

# The benchmark's own tests: what it computes from its rounds and what it reads back from the fresh
# processes it starts; never how fast anything is.
if(TAVU_BUILD_TESTS)
  file(GLOB TAVU_BENCH_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/tests/*.cpp)
  add_executable(bench_tests ${TAVU_BENCH_TEST_SOURCES})
  target_link_libraries(bench_tests PRIVATE tavu_bench GTest::gtest GTest::gmock)
  gtest_discover_tests(bench_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
