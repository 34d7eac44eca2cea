// The top of the runner: from the suite's table or the declared tests, and the command line, to the exit status.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "failure/process_exit.hpp"  // EXIT_FAILURE_STATUS
#include "records/test_case.hpp"

namespace tavu::test {

// The suite's entry: reads the process arguments, copies the table and calls run_main.
void run_static_tests(const StaticTestCase* const* table, std::size_t count);

// The same for a list built at run time (declared tests, generated cases).
void run_tests(std::vector<TestCase> tests);

// Parses, then shows help, reports an error, lists or runs. Returns normally for status 0;
// every other status ends the process inside.
void run_main(const std::vector<std::string>& args, std::vector<TestCase> tests);

}  // namespace tavu::test
