// Listing the selected tests instead of running them.
#pragma once

#include <memory>
#include <vector>

#include "options/run_options.hpp"
#include "output/console_sink.hpp"
#include "records/io_error.hpp"
#include "records/test_case.hpp"

namespace tavu::test {

// Lists the selected tests through `sink`.
IoStatus list_console(const RunOptions& options, std::vector<TestCase> tests, std::unique_ptr<ConsoleSink> sink);

}  // namespace tavu::test
