// Listing the selected tests instead of running them.
#pragma once

#include <vector>

#include "tavu/options/run_options.hpp"
#include "tavu/process/output_stream.hpp"
#include "tavu/records/io_error.hpp"
#include "tavu/records/test_records.hpp"

namespace tavu::test {

// Lists the selected tests.
IoStatus list_console(const RunOptions& options, std::vector<TestCase> tests, OutputStream& out);

}  // namespace tavu::test
