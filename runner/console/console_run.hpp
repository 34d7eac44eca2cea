// The top of the runner: from the suite's table and the command line to the exit status.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tavu/options/run_options.hpp"
#include "tavu/process/output_stream.hpp"
#include "tavu/records/io_error.hpp"
#include "tavu/records/test_records.hpp"
#include "tavu/report/report_writer.hpp"

namespace tavu::test {

// Runs the tests and reports them; on success gives whether the run succeeded.
RunFinish run_console(const RunOptions& options, std::vector<TestCase> tests, OutputStream& out);

}  // namespace tavu::test
