/*
 * Replays runs through ReportDriver in the human-readable console format and compares the complete
 * text with golden files. A run is opened with its test count, fed start and result events, and
 * closed by finish, whose answer tells success from failure; the text is read after that. Event
 * sequences needed under several settings are kept in functions that take the driver, so serial,
 * threaded, coloured and failing outputs can receive identical events. Listings have no run and
 * are written straight to memory.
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

// Serial is the default. The thread mode decides when a test's line is written, so tests that send
// results without starts ask for the multithreaded form.
DriverSetup pretty(bool multithreaded = false) {
    DriverSetup setup;
    setup.format = ReportFormat::Pretty;
    setup.settings.multithreaded = multithreaded;
    return setup;
}

// The suite's own default run: its one test is ignored with a reason.
void default_run(ReportDriver& d) {
    d.run_start(1);
    d.start(hardware_test());
    d.result(hardware_test(), outcome::Ignored{});
    EXPECT_EQ(d.finish(RunExecTime{Duration::from_millis(3)}), true);
}

TEST(PrettyReport, DefaultRunOfTheHardwareSuiteReadsTheSameInEitherThreadMode) {
    // Both modes share one golden file. That works because the only test gets its result directly
    // after its start, with nothing in between to show when the name was written.
    for (const bool multithreaded : {false, true}) {
        SCOPED_TRACE(multithreaded ? "multithreaded" : "serial");
        ReportDriver d(pretty(multithreaded));
        default_run(d);
        expect_golden("pretty_default_run.txt", d.text());
    }
}

TEST(PrettyReport, SerialRunOpensTheNameLineAtStartAndCompletesItAtTheResult) {
    ReportDriver d(pretty(false));
    d.run_start(3);
    d.start(named("prints_without_capture"));
    // Sent between start and result, so this text lands behind the name that is already on the
    // line, and the result word follows it.
    d.uncaptured("printed while running\n");
    d.result(named("prints_without_capture"), outcome::Passed{});
    d.start(named("runs_long"));
    // The warning arrives while the name line is still open, unlike in the multithreaded test
    // below.
    d.timeout(named("runs_long"));
    d.result(named("runs_long"), outcome::Passed{});
    d.start(ignored_test("not_now", std::nullopt));
    d.result(ignored_test("not_now", std::nullopt), outcome::Ignored{});
    EXPECT_EQ(d.finish(RunExecTime{Duration{61, 250'000'000}}), true);
    expect_golden("pretty_serial_placement.txt", d.text());
}

TEST(PrettyReport, MultithreadedRunWritesWholeLinesAtResultsAndWarningsOnTheirOwn) {
    ReportDriver d(pretty(true));
    d.run_start(3);
    // All three tests are started before any finishes, and they finish as third, first, second. A
    // line written at a start, or matched to the latest start, would therefore differ from the
    // golden file.
    d.start(named("first"));
    d.start(named("second"));
    d.start(named("third"));
    d.timeout(named("second"));
    d.result(named("third"), outcome::Passed{});
    d.result(named("first"), outcome::Passed{});
    d.result(named("second"), outcome::Passed{});
    EXPECT_EQ(d.finish(), true);
    expect_golden("pretty_multithreaded_placement.txt", d.text());
}

// Failures with and without output, a failure with a note, mode words, ignored tests.
std::optional<bool> failures_run(ReportDriver& d) {
    TestDescriptor must_panic = named("must_panic");
    // The expectations and flags set here choose the mode word shown with a name. The outcome of
    // each test is still passed in by hand below.
    must_panic.panic_expectation = ExpectedWithMessage{"overflow"};
    TestDescriptor compile_fail = named("doc_compile_fail");
    compile_fail.compile_fail = true;
    TestDescriptor compile_only = named("doc_compile_only");
    compile_only.no_run = true;
    TestDescriptor ignored_must_panic = ignored_test("ignored_must_panic", "flaky on shared runners");
    ignored_must_panic.panic_expectation = Expected{};
    const TestDescriptor with_note = named("Beta_with_note");

    d.filtered_out(2);
    // Nine tests are reported below; the two filtered out are counted apart.
    d.run_start(9);
    // Sends start and result as a pair, which serial mode needs to open and then complete each
    // line. The output defaults to empty for tests that captured nothing.
    const auto run = [&](const TestDescriptor& test, const TestOutcome& outcome, std::string captured = {}) {
        d.start(test);
        d.result(test, outcome, std::nullopt, std::move(captured));
    };
    // The failures finish as zeta, alpha, Beta. That is not sorted order with or without regard to
    // case, so a list of names left in finishing order would be noticed. The output also holds a
    // byte that is not valid UTF-8.
    run(named("zeta_fails"), outcome::Failed{},
        "setting up\nthread 'zeta_fails' panicked at src/zeta.rs:7:9:\nbad byte \xff here\n");
    run(named("alpha_fails_quietly"), outcome::Failed{});
    run(with_note, outcome::FailedWithMessage{"panic did not contain expected string"}, "partial output\n");
    run(must_panic, outcome::Passed{});
    run(compile_fail, outcome::Passed{});
    run(compile_only, outcome::Passed{});
    run(ignored_test("ignored_quietly", std::nullopt), outcome::Ignored{});
    run(ignored_must_panic, outcome::Ignored{});
    run(named("passes"), outcome::Passed{}, "passing output is not shown\n");
    return d.finish(RunExecTime{Duration::from_millis(1234)});
}

TEST(PrettyReport, FailuresSectionShowsOutputsInFinishingOrderAndNamesSorted) {
    ReportDriver d(pretty());
    EXPECT_EQ(failures_run(d), false);
    // A failure is recorded even when it captured nothing, so the quiet one counts and the one
    // with a note is at index 2.
    ASSERT_EQ(d.state().failures.size(), 3u);
    // The message of the outcome is added to the captured output as a note line, without a newline
    // at its end.
    EXPECT_EQ(d.state().failures[2].captured_output, "partial output\nnote: panic did not contain expected string");
    expect_golden("pretty_failures.txt", d.text());
}

TEST(PrettyReport, FailureWithoutOutputListsOnlyItsName) {
    ReportDriver d(pretty(true));
    d.run_start(1);
    // The result comes without a start, which suits the multithreaded form because it writes the
    // whole line at the result.
    d.result(named("fails_silently"), outcome::Failed{});
    EXPECT_EQ(d.finish(), false);
    expect_golden("pretty_failure_without_output.txt", d.text());
}

TEST(PrettyReport, OnlyTimeLimitFailuresGetTheirOwnSectionAndNoFailuresSection) {
    DriverSetup setup = pretty(true);
    setup.settings.time_reporting = TimeReporting{};
    setup.settings.time_reporting->fail_on_excess = true;
    ReportDriver d(setup);
    TestDescriptor slow = named("slow_unit");
    // The kind is set because time limits are chosen by kind.
    slow.kind = TestKind::Unit;
    TestDescriptor quick = named("quick_unit");
    quick.kind = TestKind::Unit;
    d.run_start(2);
    // The outcome is stated here, not worked out from the 150 ms; the time is only what the report
    // shows beside it.
    d.result(slow, outcome::TimeLimitExceeded{}, millis(150), "slow output\n");
    d.result(quick, outcome::Passed{}, millis(10));
    EXPECT_EQ(d.finish(), false);
    expect_golden("pretty_time_limit_only.txt", d.text());
}

TEST(PrettyReport, ShowOutputListsSuccessesAndStillSaysOk) {
    DriverSetup setup = pretty(true);
    setup.show_output = true;
    ReportDriver d(setup);
    d.run_start(2);
    d.result(named("talks"), outcome::Passed{}, std::nullopt, "hello\n");
    // A passing test without output, next to one with some, shows how the list of successes treats
    // each.
    d.result(named("quiet"), outcome::Passed{});
    EXPECT_EQ(d.finish(), true);
    expect_golden("pretty_show_output.txt", d.text());
}

// Tests that passed on a later attempt are named after the summary; tests cut short fail with their
// notes like any other.
TEST(PrettyReport, RetriedAndCutTests) {
    // The events are the ones the JSON and JUnit tests replay too, so the three formats can be
    // compared on the same run.
    for (const bool show_output : {false, true}) {
        SCOPED_TRACE(show_output ? "show output" : "output hidden");
        DriverSetup setup = pretty(true);
        setup.show_output = show_output;
        ReportDriver d(setup);
        EXPECT_EQ(retried_and_cut_run(d), false);
        expect_golden(show_output ? "pretty_retries_show_output.txt" : "pretty_retries.txt", d.text());
    }
}

TEST(PrettyReport, BenchmarksPadTheirNamesAndShowTheSummary) {
    DriverSetup setup = pretty(false);
    // The driver does not work the width out from the names. At 19 characters, the longer
    // benchmark name needs no padding and `bench_sort`, with 10, needs nine.
    setup.settings.name_width = std::string("bench_exactly_width").size();
    ReportDriver d(setup);
    const TestDescriptor sort = benchmark("bench_sort");
    const TestDescriptor copy = benchmark("bench_exactly_width");
    const TestDescriptor test = named("plain_test");
    d.run_start(3);
    d.start(sort);
    // A value above a million with a fraction tests how large numbers are grouped and rounded; the
    // second benchmark has small ones.
    d.result(sort, outcome::Measured{BenchSummary{0, 1234567.891, 1000.0, 3000.5, 0}});
    d.start(copy);
    d.result(copy, outcome::Measured{BenchSummary{0, 5.5, 5.0, 6.25, 1234}});
    d.start(test);
    d.result(test, outcome::Passed{});
    EXPECT_EQ(d.finish(), true);
    expect_golden("pretty_benchmarks.txt", d.text());
}

// Execution times against the limits, a shuffle seed, and every coloured word.
std::optional<bool> timed_run(ReportDriver& d) {
    const auto kind = [](std::string name, TestKind k) {
        TestDescriptor t = named(std::move(name));
        t.kind = k;
        return t;
    };
    // Eight tests follow. The seed is above the largest signed 64-bit value, so it must be handled
    // as unsigned throughout.
    d.run_start(8, 12345678901234567890u);
    // Unit tests at 10, 50 and 100 ms stand against unclassified ones at 60 s and 999 ms, so the
    // marking of a time has to depend on the kind as well as on the duration.
    d.result(kind("unit_fast", TestKind::Unit), outcome::Passed{}, millis(10));
    d.result(kind("unit_warn", TestKind::Unit), outcome::Passed{}, millis(50));
    d.result(kind("unit_critical", TestKind::Unit), outcome::Failed{}, millis(100), "boom\n");
    d.result(kind("unclassified_warn", TestKind::Unclassified), outcome::Passed{}, ExecTime{Duration{60, 0}});
    d.result(kind("unclassified_fast", TestKind::Unclassified), outcome::Passed{}, millis(999));
    d.result(kind("integration_over", TestKind::Integration), outcome::TimeLimitExceeded{}, millis(2500));
    d.result(ignored_test("ignored_with_reason", "needs a card"), outcome::Ignored{});
    d.result(benchmark("bench_run"), outcome::Measured{BenchSummary{0, 42.0, 40.0, 45.0, 0}});
    // At 2.999 s, a report with fewer than three decimals shows whether it rounds or cuts.
    return d.finish(RunExecTime{Duration::from_millis(2999)});
}

DriverSetup timed(std::string term) {
    DriverSetup setup = pretty(true);
    setup.settings.time_reporting = TimeReporting{};
    setup.settings.time_reporting->fail_on_excess = true;
    // An empty name stands for output without a terminal. Tests give other names to choose which
    // colour sequences are used.
    setup.term = std::move(term);
    return setup;
}

TEST(PrettyReport, TimesSeedAndWordsWithoutColour) {
    // A sink without colours, whatever the reason: the same plain bytes.
    for (const DriverSetup& setup : {timed(""), timed("tavu-no-such-terminal")}) {
        SCOPED_TRACE(setup.term);
        ReportDriver d(setup);
        EXPECT_EQ(timed_run(d), false);
        expect_golden("pretty_times_and_seed.txt", d.text());
    }
}

TEST(PrettyReport, ColoursOnATerminal) {
    // The loop variable is a std::string, not a pointer to characters, so that the file name below
    // can be joined with `+`. Each terminal has its own golden file because its colour bytes may
    // differ.
    for (const std::string term : {"xterm-256color", "vt100"}) {
        ReportDriver d(timed(term));
        EXPECT_EQ(timed_run(d), false);
        expect_golden("pretty_colors_" + term + ".txt", d.text());
    }
}

TEST(PrettyReport, ListingWritesEntriesAndTotals) {
    const Listing listing =
        list_to_memory(in_format(ReportFormat::Pretty),
                       table(passing(named("a_test")), bench(benchmark("bench_one"), idle),
                             bench(benchmark("bench_two"), idle), bench(benchmark("bench_three"), idle)));
    ASSERT_TRUE(listing.status);
    expect_golden("pretty_listing.txt", listing.text);
}

TEST(PrettyReport, EmptyListingIsOnlyTheTotalsLine) {
    const Listing listing = list_to_memory(in_format(ReportFormat::Pretty), {});
    ASSERT_TRUE(listing.status);
    // Zero takes the plural, and no blank line comes before the totals when there are no entries.
    EXPECT_EQ(listing.text, "0 tests, 0 benchmarks\n");
}

TEST(PrettyReport, OutputErrorsAreReturned) {
    // The run functions are passed instead of finished drivers, so the helper can replay a run for
    // each cut. The three runs reach different parts of the writer: the failures section, coloured
    // times, and retried tests.
    expect_error_at_every_cut(pretty(), failures_run);
    expect_error_at_every_cut(timed("xterm-256color"), timed_run);
    expect_error_at_every_cut(pretty(true), retried_and_cut_run);
}

}  // namespace
}  // namespace tavu::test
