// Everything a finished test tells: sent from its worker to the run loop, and handed to the reports whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/captured_output.hpp"
#include "records/duration.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"

namespace tavu::test {

// What a finished test tells beyond its outcome, for reports read by machines: the console reports
// show times only on request, and a failure's panic text only as part of the captured output.
struct ResultDetails {
    Duration elapsed;  // how long the body ran, measured whatever the options say; zero when not run
    std::optional<std::string> panic_message;  // the payload's text when the body panicked (or returned a failure text)
    bool operator==(const ResultDetails&) const = default;
};

// Sent from a finished test to the run loop, and handed to the reports.
struct TestCompletion {
    std::uint64_t test_index = 0;
    TestDescriptor descriptor;
    TestOutcome outcome;
    std::optional<ExecTime> exec_time;
    CapturedOutput captured_output;
    ResultDetails details = {};
};

}  // namespace tavu::test
