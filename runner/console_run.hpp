// The top of the runner: from the suite's table and the command line to the exit status.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runner/io_error.hpp"
#include "runner/report/output_stream.hpp"
#include "runner/report_writer.hpp"
#include "runner/run_options.hpp"
#include "runner/test_records.hpp"

namespace tavu::test {

inline constexpr int EXIT_FAILURE_STATUS = 101;

// The suite's entry: reads the process arguments, copies the table and calls run_main.
void run_static_tests(const StaticTestCase* const* table, std::size_t count);

// The same for a list built at run time (declared tests, generated cases).
void run_tests(std::vector<TestCase> tests);

// Parses, then shows help, reports an error, lists or runs. Returns normally for status 0;
// every other status ends the process inside.
void run_main(const std::vector<std::string>& args, std::vector<TestCase> tests);

// Runs the tests and reports them; on success gives whether the run succeeded.
RunFinish run_console(const RunOptions& options, std::vector<TestCase> tests, OutputStream& out);

// Lists the selected tests.
IoStatus list_console(const RunOptions& options, std::vector<TestCase> tests, OutputStream& out);

// The byte length of the name that pads benchmark names (see the pretty report).
std::size_t name_width(const std::vector<TestCase>& tests);

}  // namespace tavu::test
