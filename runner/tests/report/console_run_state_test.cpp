/*
 * Checks the tally a console run keeps: record_result raises one counter per test and, depending
 * on the outcome, files the test with its captured output in a list for the final report. Small
 * helpers turn the state into plain pairs and counts so that whole lists can be compared at once.
 * The tests cover each outcome on a fresh state, the effect of show_output, and a mixed sequence
 * on one state.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "report/report_writer.hpp"

namespace tavu::test {
namespace {

TestDescriptor named(std::string name) {
    TestDescriptor descriptor;
    descriptor.name = std::move(name);
    return descriptor;
}

using Filed = std::vector<std::pair<std::string, std::string>>;  // (name, captured bytes)

// Drops all of the descriptor but its name, so a test that cares about the other fields has to
// compare descriptors itself.
Filed filed(const std::vector<ReportedTest>& list) {
    Filed result;
    for (const ReportedTest& test : list) {
        result.emplace_back(test.descriptor.name, test.captured_output.to_string());
    }
    return result;
}

struct Counts {
    std::uint64_t passed, failed, ignored, measured;
    bool operator==(const Counts&) const = default;
};

Counts counts(const ConsoleRunState& state) { return {state.passed, state.failed, state.ignored, state.measured}; }

TEST(ConsoleRunState, EachOutcomeGoesToItsCounterAndList) {
    // The lists not named by a case must stay empty, which catches a test filed twice.
    struct Case {
        const char* what;
        TestOutcome outcome;
        Counts counts;
        Filed successes, failures, ignored_tests, time_failures;
    };
    // A message is added after the captured bytes as a note: "out\n" with "why" becomes
    // "out\nnote: why". A test over its time limit counts as failed but goes to time_failures
    // instead of failures. A measured benchmark is counted and put in none of these lists.
    const Case cases[] = {
        // Without --show-output no one will see a passing test's entry or output: neither is kept.
        {"passed", outcome::Passed{}, {1, 0, 0, 0}, {}, {}, {}, {}},
        {"failed", outcome::Failed{}, {0, 1, 0, 0}, {}, {{"t", "out\n"}}, {}, {}},
        {"failed with message", outcome::FailedWithMessage{"why"}, {0, 1, 0, 0}, {}, {{"t", "out\nnote: why"}}, {}, {}},
        {"ignored", outcome::Ignored{}, {0, 0, 1, 0}, {}, {}, {{"t", "out\n"}}, {}},
        {"measured", outcome::Measured{BenchSummary{1, 2, 3, 4, 5}}, {0, 0, 0, 1}, {}, {}, {}, {}},
        {"time limit exceeded", outcome::TimeLimitExceeded{}, {0, 1, 0, 0}, {}, {}, {}, {{"t", "out\n"}}},
    };
    for (const Case& c : cases) {
        // A new state per case, so the expected counts are those of a single test.
        ConsoleRunState state;
        // The total and filtered_out are set by the caller; the checks below make sure that
        // recording a result leaves them alone.
        state.total = 1;
        state.filtered_out = 2;
        state.record_result(named("t"), c.outcome, "out\n");
        EXPECT_EQ(counts(state), c.counts) << c.what;
        EXPECT_EQ(filed(state.successes), c.successes) << c.what;
        EXPECT_EQ(filed(state.failures), c.failures) << c.what;
        EXPECT_EQ(filed(state.ignored_tests), c.ignored_tests) << c.what;
        EXPECT_EQ(filed(state.time_failures), c.time_failures) << c.what;
        EXPECT_EQ(state.total, 1u) << c.what;
        EXPECT_EQ(state.filtered_out, 2u) << c.what;
        EXPECT_FALSE(state.run_time.has_value()) << c.what;
    }
}

TEST(ConsoleRunState, KeepsPassingOutputWhenSuccessesAreShown) {
    ConsoleRunState state;
    state.show_output = true;
    state.record_result(named("t"), outcome::Passed{}, "out\n");
    EXPECT_EQ(filed(state.successes), (Filed{{"t", "out\n"}}));
}

TEST(ConsoleRunState, ListsKeepArrivalOrderAndWholeDescriptors) {
    ConsoleRunState state;
    state.show_output = true;
    TestDescriptor hardware = named("hardware");
    hardware.ignore = true;
    hardware.ignore_message = "needs a card";
    hardware.source_file = "tests/hardware.cpp";
    hardware.start_line = 12;

    state.record_result(named("b"), outcome::Failed{}, "");
    state.record_result(hardware, outcome::Ignored{}, "");
    state.record_result(named("a"), outcome::FailedWithMessage{"test did not panic as expected"}, "");
    // The explicit length of 7 keeps the nul and the bytes after it, which must survive in the
    // captured output.
    state.record_result(named("c"), outcome::Passed{}, std::string("bin\0ary", 7));
    state.record_result(named("d"), outcome::Failed{}, "panicked\n");

    // The three failures are b, a and d; a failure with a message shares the counter with one
    // without.
    EXPECT_EQ(counts(state), (Counts{1, 3, 1, 0}));
    // Order is that of arrival, b, a, d, not sorted by name. With no captured output, the note
    // stands alone.
    EXPECT_EQ(filed(state.failures),
              (Filed{{"b", ""}, {"a", "note: test did not panic as expected"}, {"d", "panicked\n"}}));
    EXPECT_EQ(filed(state.successes), (Filed{{"c", std::string("bin\0ary", 7)}}));
    // Guards the index below, which would be out of bounds on an empty list.
    ASSERT_EQ(state.ignored_tests.size(), 1u);
    // Compares the whole descriptor, so the ignore message and source position have to be kept as
    // well as the name.
    EXPECT_EQ(state.ignored_tests[0].descriptor, hardware);
}

}  // namespace
}  // namespace tavu::test
