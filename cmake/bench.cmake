# The runner's performance measurements, run on demand (./dev.sh bench), not part of the tests.
file(GLOB TAVU_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
add_executable(runner_bench ${TAVU_BENCH_SOURCES})
target_link_libraries(runner_bench PRIVATE tavu_test_runner)
