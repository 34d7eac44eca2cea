// The state of one run: its counters and the finished tests filed by outcome; owned by the console run, lent to the
// writer.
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

struct ReportedTest {
    TestDescriptor descriptor;
    CapturedOutput captured_output;
};

// A test that failed at first and passed when it ran again.
struct FlakyTest {
    TestDescriptor descriptor;
    std::uint64_t attempts;  // the passing one included
};

// The state of one run; owned by the console run, lent to the writer.
struct ConsoleRunState {
    std::uint64_t total = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::uint64_t ignored = 0;
    std::uint64_t measured = 0;
    std::uint64_t filtered_out = 0;
    std::optional<RunExecTime> run_time;
    std::vector<ReportedTest> successes;  // filed only when show_output
    std::vector<ReportedTest> failures;
    std::vector<ReportedTest> ignored_tests;
    std::vector<ReportedTest> time_failures;
    std::vector<FlakyTest> flaky_tests;  // in the order they finished
    bool show_output = false;

    // Counts a finished test and files it in its list (after the writer's on_result). A passing
    // test is filed (its output kept) only when the successes will be shown; one that passed after
    // `attempts` - 1 failed attempts is filed as flaky too.
    void record_result(const TestDescriptor& descriptor, const TestOutcome& outcome, CapturedOutput captured_output,
                       std::uint64_t attempts = 1);
};

}  // namespace tavu::test
