// Everything a finished test tells: sent from its worker to the run loop, and handed to the reports whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/captured_output.hpp"
#include "records/duration.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"

namespace tavu::test {

// How a test's run came to its end: its body ended, or the runner cut it short. Report files tell the
// cut ones apart (a time-out, a crash, an error of the run rather than a failure of the test).
enum class EndedBy {
    Body,       // the body returned or panicked
    TimeLimit,  // still running at TAVU_TEST_TIMEOUT: failed
    Crash,      // its process died with it (a signal, an exit, an abort): failed
    RunEnd,     // the run ended (another test's time-out, a stop signal) before it finished
};

// What a finished test tells beyond its outcome, for reports read by machines: the console reports
// show times only on request, and a failure's panic text only as part of the captured output.
struct ResultDetails {
    Duration elapsed;  // how long the body ran, measured whatever the options say; zero when not run
    std::optional<std::string> panic_message;  // the payload's text when the body panicked (or returned a failure text)
    EndedBy ended_by = EndedBy::Body;
    bool operator==(const ResultDetails&) const = default;
};

// An attempt of a test that failed before the test ran again (TAVU_TEST_RETRIES).
struct FailedAttempt {
    TestOutcome outcome;
    CapturedOutput captured_output;
    ResultDetails details;
};

// Sent from a finished test to the run loop, and handed to the reports.
struct TestCompletion {
    std::uint64_t test_index = 0;
    TestDescriptor descriptor;
    TestOutcome outcome;
    std::optional<ExecTime> exec_time;
    CapturedOutput captured_output;
    ResultDetails details = {};
    // The failed attempts before this last one, oldest first; empty unless the test ran again.
    std::vector<FailedAttempt> earlier_attempts = {};

    std::uint64_t attempts() const { return earlier_attempts.size() + 1; }
    // Failed at first and passed on a later attempt.
    bool flaky() const { return !earlier_attempts.empty() && !is_failure(outcome); }
};

}  // namespace tavu::test
