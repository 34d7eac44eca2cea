// The interface of the four report formats, and the listing state the console lends them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/captured_output.hpp"
#include "records/duration.hpp"
#include "records/io_error.hpp"
#include "records/test_completion.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"
#include "report/console_run_state.hpp"

namespace tavu::test {

// The state of a listing.
struct DiscoveryState {
    std::uint64_t tests = 0;
    std::uint64_t benchmarks = 0;
    std::uint64_t ignored = 0;
};

// What on_run_finish gives: the output status and, on success, whether the run succeeded.
using RunFinish = Result<bool, IoError>;

// The interface of the report formats; the console calls it on the main thread only. Every
// operation returns the first output error of its event (the console ends the run on it).
class ReportWriter {
public:
    virtual ~ReportWriter() = default;

    // List mode, once, before anything else.
    virtual IoStatus on_discovery_start() = 0;
    // List mode, once per selected entry; `kind` is "test" or "benchmark".
    virtual IoStatus on_test_discovered(const TestDescriptor& descriptor, std::string_view kind) = 0;
    // List mode, once, last.
    virtual IoStatus on_discovery_finish(const DiscoveryState& state) = 0;
    // Run, once, before any test.
    virtual IoStatus on_run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) = 0;
    // Run, when a test is about to start.
    virtual IoStatus on_test_start(const TestDescriptor& descriptor) = 0;
    // Run, when a test has been running longer than the warning time.
    virtual IoStatus on_timeout(const TestDescriptor& descriptor) = 0;
    // Run, once per finished entry, with everything the test told; `state` does not yet count it.
    virtual IoStatus on_result(const TestCompletion& completion, const ConsoleRunState& state) = 0;
    // Run, once, last; success is true exactly when the failed count is 0.
    virtual RunFinish on_run_finish(const ConsoleRunState& state) = 0;
};

}  // namespace tavu::test
