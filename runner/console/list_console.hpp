// Listing the selected tests instead of running them.
#pragma once

#include <memory>
#include <vector>

#include "tavu/options/run_options.hpp"
#include "tavu/process/console_sink.hpp"
#include "tavu/records/io_error.hpp"
#include "tavu/records/test_records.hpp"

namespace tavu::test {

// Lists the selected tests through `sink`.
IoStatus list_console(const RunOptions& options, std::vector<TestCase> tests, std::unique_ptr<ConsoleSink> sink);

}  // namespace tavu::test
