# The one launcher of child processes that the tests and the benchmark share: what a program wrote,
# how it ended, and its wall and processor time.
include_guard(GLOBAL)
add_library(tavu_program_run STATIC ${PROJECT_SOURCE_DIR}/runner/tests/support/program_run.cpp)
target_include_directories(tavu_program_run PUBLIC ${PROJECT_SOURCE_DIR})
# openpty, for a child whose standard output is a terminal.
target_link_libraries(tavu_program_run PUBLIC util)
