/*
 * Checks the terse console report, in which most tests are a single character on a shared line.
 * Each test feeds a ReportDriver a made-up sequence of run events and compares the collected text
 * with a literal or a golden file. No test is really executed, so outcomes and times are whatever
 * the sequence says. The order is run_start, then starts, timeouts and results, then finish, whose
 * value is the success of the run. The last test replays several sequences with the output failing
 * at each byte.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/report_driver.hpp"

namespace tavu::test {
namespace {

using golden::expect_golden;
using namespace report_testing;

// Every test starts from this setup: no terminal type, so no colours, and captured output of
// passing tests hidden unless a test changes it.
DriverSetup terse(bool multithreaded = true) {
    DriverSetup setup;
    setup.format = ReportFormat::Terse;
    setup.settings.multithreaded = multithreaded;
    return setup;
}

// Starting at 1000 gives all names the same length and keeps them in numeric order when sorted: 0
// gives test_1000 and 199 gives test_1199.
std::string numbered(int i) { return "test_" + std::to_string(1000 + i); }

// Reports count tests as started and passed, numbered from first, so that a second call can carry
// on without repeating names.
void pass(ReportDriver& d, int count, int first = 0) {
    for (int i = first; i < first + count; ++i) {
        d.start(named(numbered(i)));
        d.result(named(numbered(i)), outcome::Passed{});
    }
}

TEST(TerseReport, DefaultRunOfTheHardwareSuiteEndsWithTheIgnoreMessage) {
    // With no benchmark in the run, serial and parallel mode must give the same text, hence one
    // golden file for both.
    for (const bool multithreaded : {false, true}) {
        SCOPED_TRACE(multithreaded ? "multithreaded" : "serial");
        ReportDriver d(terse(multithreaded));
        d.run_start(1);
        d.start(hardware_test());
        d.result(hardware_test(), outcome::Ignored{});
        EXPECT_EQ(d.finish(RunExecTime{Duration::from_millis(4)}), true);
        expect_golden("terse_default_run.txt", d.text());
    }
}

TEST(TerseReport, IgnoredWithoutReasonHasNoIgnoreMessage) {
    ReportDriver d(terse());
    d.run_start(1);
    // The result comes without a start, which the terse report accepts, since it prints nothing
    // for the start of an ordinary test.
    d.result(ignored_test("not_now", std::nullopt), outcome::Ignored{});
    EXPECT_EQ(d.finish(), true);
    EXPECT_EQ(d.text(),
              "\nrunning 1 test\ni\n"
              "test result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n");
}

TEST(TerseReport, IgnoreMessageOnlyWhenTheRunHadOneTest) {
    ReportDriver d(terse());
    // The ignored test has a reason this time, but the run has two tests, so the reason must not
    // appear.
    d.run_start(2);
    d.result(named("passes"), outcome::Passed{});
    d.result(ignored_test("not_now", "needs a card"), outcome::Ignored{});
    EXPECT_EQ(d.finish(), true);
    EXPECT_EQ(d.text(),
              "\nrunning 2 tests\n.i\n"
              "test result: ok. 1 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n");
}

// 200 tests fill two lines of 87 and leave 26 for a third, so the golden file covers both a full
// line and a partial last one.
TEST(TerseReport, TwoHundredPassingTestsWrapAt87WithProgressCounters) {
    ReportDriver d(terse());
    d.run_start(200);
    pass(d, 200);
    EXPECT_EQ(d.finish(RunExecTime{Duration::from_millis(1500)}), true);
    expect_golden("terse_200_passing.txt", d.text());
}

TEST(TerseReport, FailureClosesThePartialLineAndCountsTowardsTheCounter) {
    ReportDriver d(terse());
    d.run_start(200);
    pass(d, 10);
    d.result(named("fails_eleventh"), outcome::Failed{}, std::nullopt, "eleventh output\n");
    // Index 10 belongs to the failing test, so the passes go on at 11: 10 + 1 + 189 makes the 200
    // announced.
    pass(d, 189, 11);
    EXPECT_EQ(d.finish(), false);
    expect_golden("terse_failure_after_10.txt", d.text());
}

// With nothing printed yet there is no partial line to close, so the failure must not bring a
// counter with it.
TEST(TerseReport, FailureAsFirstResultHasNoCounterBeforeIt) {
    ReportDriver d(terse());
    d.run_start(3);
    d.result(named("fails_first"), outcome::FailedWithMessage{"expected a panic"}, std::nullopt, "out\n");
    pass(d, 2);
    EXPECT_EQ(d.finish(), false);
    expect_golden("terse_failure_first.txt", d.text());
}

// The driver files this outcome under time_failures and not under failures, so the run fails and
// the count rises while the list of failures stays without it. The outcome is handed in directly;
// the 150 ms are only the time shown to the writer.
TEST(TerseReport, TimeLimitFailuresAreCountedButNeverListed) {
    DriverSetup setup = terse();
    setup.settings.time_reporting = TimeReporting{};
    setup.settings.time_reporting->fail_on_excess = true;
    ReportDriver d(setup);
    TestDescriptor slow = named("slow_unit");
    slow.kind = TestKind::Unit;
    d.run_start(2);
    d.result(named("quick"), outcome::Passed{}, millis(1));
    d.result(slow, outcome::TimeLimitExceeded{}, millis(150), "slow output\n");
    EXPECT_EQ(d.finish(), false);
    expect_golden("terse_time_limit_only.txt", d.text());
}

// The warning falls after 50 of 100 tests, so the line passes its 87th result only after it. The
// second call starts at 50 to keep the names distinct.
TEST(TerseReport, LongRunningWarningSitsInTheLineAndTheLineStillCountsItsDots) {
    ReportDriver d(terse());
    d.run_start(100);
    pass(d, 50);
    d.timeout(named("runs_long"));
    pass(d, 50, 50);
    EXPECT_EQ(d.finish(), true);
    expect_golden("terse_timeout_mid_line.txt", d.text());
}

TEST(TerseReport, SectionsForSuccessesAndFailures) {
    DriverSetup setup = terse();
    // Makes the report include the output of passing tests. "talks" has some and "quiet" has none,
    // which shows how both kinds appear.
    setup.show_output = true;
    ReportDriver d(setup);
    d.run_start(4);
    d.result(named("talks"), outcome::Passed{}, std::nullopt, "hello\n");
    d.result(named("quiet"), outcome::Passed{});
    // The driver joins the output and the message, so this failure is stored as "partial\nnote:
    // panic did not contain expected string".
    d.result(named("with_note"), outcome::FailedWithMessage{"panic did not contain expected string"}, std::nullopt,
             "partial\n");
    d.result(named("broken"), outcome::Failed{});
    EXPECT_EQ(d.finish(), false);
    expect_golden("terse_sections.txt", d.text());
}

TEST(TerseReport, RetriedAndCutTests) {
    for (const bool show_output : {false, true}) {
        SCOPED_TRACE(show_output ? "show output" : "output hidden");
        DriverSetup setup = terse();
        setup.show_output = show_output;
        ReportDriver d(setup);
        // The same sequence runs with and without shown output, and each has its own golden file.
        EXPECT_EQ(retried_and_cut_run(d), false);
        expect_golden(show_output ? "terse_retries_show_output.txt" : "terse_retries.txt", d.text());
    }
}

// Benchmarks: serial runs announce padded names at start, parallel runs at the result.
std::optional<bool> benchmark_run(ReportDriver& d) {
    // Only these two descriptors ask for padding on the right; the plain and the ignored test do
    // not.
    const TestDescriptor sort = benchmark("bench_sort");
    const TestDescriptor copy = benchmark("bench_long_copy");
    d.run_start(4);
    d.start(named("plain"));
    d.result(named("plain"), outcome::Passed{});
    d.start(sort);
    d.result(sort, outcome::Measured{BenchSummary{0, 1234567.891, 1000.0, 3000.5, 0}});
    d.start(copy);
    d.result(copy, outcome::Measured{BenchSummary{0, 5.5, 5.0, 6.25, 1234}});
    d.start(named("ignored"));
    d.result(ignored_test("ignored", "later"), outcome::Ignored{});
    return d.finish();
}

TEST(TerseReport, BenchmarkLines) {
    for (const bool multithreaded : {false, true}) {
        SCOPED_TRACE(multithreaded ? "multithreaded" : "serial");
        DriverSetup setup = terse(multithreaded);
        // The width is set by hand to the longest benchmark name, 15 characters, so "bench_sort"
        // with its 10 gets 5 spaces. Both modes share a golden file: the name may be written at a
        // different moment, but the finished text must not differ.
        setup.settings.name_width = std::string("bench_long_copy").size();
        ReportDriver d(setup);
        EXPECT_EQ(benchmark_run(d), true);
        expect_golden("terse_benchmarks.txt", d.text());
    }
}

// Every coloured word of the terse report.
std::optional<bool> coloured_run(ReportDriver& d) {
    // One passed, one ignored, one failed and one measured test, so that each kind of result is
    // coloured once. The failure makes finish return false.
    d.run_start(4);
    d.result(named("passes"), outcome::Passed{});
    d.result(ignored_test("skipped", std::nullopt), outcome::Ignored{});
    d.result(named("fails"), outcome::Failed{});
    d.result(benchmark("bench_it"), outcome::Measured{BenchSummary{0, 10.0, 9.0, 11.0, 0}});
    return d.finish();
}

TEST(TerseReport, ColoursOnlyOnASinkWithColours) {
    DriverSetup setup = terse();
    setup.term = "xterm-256color";
    ReportDriver coloured(setup);
    EXPECT_EQ(coloured_run(coloured), false);
    expect_golden("terse_colors_xterm-256color.txt", coloured.text());

    // The empty type gets a plain sink, while the unknown one goes through the terminal sink and
    // finds no entry. Both must give the same uncoloured text.
    for (const std::string term : {"", "tavu-no-such-terminal"}) {
        setup.term = term;
        ReportDriver plain(setup);
        EXPECT_EQ(coloured_run(plain), false);
        expect_golden("terse_colors_none.txt", plain.text());
    }
}

TEST(TerseReport, ListingIsOnlyTheNameLines) {
    // The listing has neither a heading nor a closing count, so other programs can read it line by
    // line.
    const Listing listing = list_to_memory(in_format(ReportFormat::Terse),
                                           table(passing(named("a_test")), bench(benchmark("bench_one"), idle)));
    ASSERT_TRUE(listing.status);
    EXPECT_EQ(listing.text, "a_test: test\nbench_one: benchmark\n");
}

TEST(TerseReport, OutputErrorsAreReturned) {
    // Passes through the start line, a dot, a long-running warning, a failure with output and the
    // summary, so a cut falls into each of these writes.
    const auto failing_run = [](ReportDriver& d) {
        d.run_start(3);
        pass(d, 1);
        d.timeout(named("slow"));
        d.result(named("fails"), outcome::Failed{}, std::nullopt, "out\n");
        d.result(hardware_test(), outcome::Ignored{});
        return d.finish();
    };
    // Needs a run of its own, because the ignore message is printed only when the run has exactly
    // one test.
    const auto ignore_message_run = [](ReportDriver& d) {
        d.run_start(1);
        d.result(hardware_test(), outcome::Ignored{});
        return d.finish();
    };
    DriverSetup coloured = terse();
    coloured.term = "xterm-256color";
    // These runs differ in which write can fail: coloured words, the serial benchmark names
    // written at the start, and retried tests each have their own path for passing the error on.
    expect_error_at_every_cut(terse(), failing_run);
    expect_error_at_every_cut(terse(), ignore_message_run);
    expect_error_at_every_cut(coloured, coloured_run);
    expect_error_at_every_cut(terse(false), benchmark_run);
    expect_error_at_every_cut(terse(), retried_and_cut_run);
}

}  // namespace
}  // namespace tavu::test
