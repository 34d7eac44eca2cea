// What the run loop hands to the console run, in order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "options/run_options.hpp"
#include "records/io_error.hpp"
#include "records/test_case.hpp"
#include "records/test_completion.hpp"
#include "records/test_descriptor.hpp"

namespace tavu::test {

namespace event {
struct FilteredOut {
    std::uint64_t count;
};
struct RunStart {
    std::uint64_t count;
    std::optional<std::uint64_t> shuffle_seed;
};
struct TestStart {
    TestDescriptor descriptor;
    std::uint64_t test_index = 0;  // as in its completion
};
struct Timeout {
    TestDescriptor descriptor;
    std::uint64_t test_index = 0;
};
struct Result {
    TestCompletion completion;
};
}  // namespace event

using RunEvent = std::variant<event::FilteredOut, event::RunStart, event::TestStart, event::Timeout, event::Result>;

// Called on the loop's thread for each event; an error ends the loop at once.
using RunEventHandler = std::function<IoStatus(RunEvent)>;

// Selects, orders and runs the tests, delivering every event to `handler`.
IoStatus execute_run(const RunOptions& options, std::vector<TestCase> tests, const RunEventHandler& handler);

}  // namespace tavu::test
