// The console run and listing over memory, with small hand-built tables: whole outputs, the log
// file, output errors, and the one colour decision.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "capture/capture.hpp"
#include "capture/test_context.hpp"
#include "console/console_run.hpp"
#include "console/list_console.hpp"
#include "report/terminal_colors.hpp"
#include "runner/tests/support/output_masks.hpp"
#include "runner/tests/support/program_run.hpp"
#include "runner/tests/support/report_driver.hpp"
#include "runner/tests/support/scoped_env.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test {
namespace {

using namespace fixture;
using report_testing::idle;
using report_testing::list_to_memory;
using report_testing::Listing;
using testing::mask_variable_parts;

// With one thread the tests run one after another, which keeps the output in a fixed order and
// lets the tests compare it whole.
RunOptions serial(ReportFormat format = ReportFormat::Pretty) {
    RunOptions options;
    options.format = format;
    options.thread_count = 1;
    return options;
}

// finish holds either an I/O error or a bool that tells whether the run succeeded; text is what
// the sink received, also when the run ended with an error.
struct ConsoleRun {
    RunFinish finish;
    std::string text;
};

// Runs the table with a sink that writes into a string. fail_after is the number of bytes accepted
// before output fails; without it output does not fail.
ConsoleRun run_to_memory(const RunOptions& options, std::vector<TestCase> tests,
                         std::optional<std::size_t> fail_after = std::nullopt,
                         std::optional<TerminalColors> colors = std::nullopt) {
    // Declared outside the sink because run_console takes the sink over, while the text is still
    // needed after the call.
    std::string text;
    RunFinish finish =
        run_console(options, std::move(tests), std::make_unique<MemorySink>(text, fail_after, std::move(colors)));
    return {std::move(finish), std::move(text)};
}

// Writes straight into the capture target of the thread that runs the body, so these tests need no
// output dispatch. A target must be set, since the pointer is used without a check.
BodyResult prints(std::string_view text) {
    current_capture_target()->append(text);
    return BodyResult::success();
}

// Passes, passes printing, does not panic as it should, is ignored, and one that a filter drops.
std::vector<TestCase> mixed_table() {
    // gamma's body returns success although a panic is expected of it, and that turns it into the
    // one failure of the table.
    return table(passing("alpha"), closure_test("beta_prints", [] { return prints("beta output\n"); }),
                 expecting_panic("gamma", [] { return prints("gamma output\n"); }),
                 ignored("delta", [] { return BodyResult::success(); }), passing("skipped"));
}

// The filter drops one of the five entries, so four run and the summary reports 1 filtered out.
RunOptions mixed_options() {
    RunOptions options = serial();
    options.skip_filters = {"skipped"};
    return options;
}

TEST(RunConsole, ReportsTheRunAndLogsEachResult) {
    TempDirectory directory;
    RunOptions options = mixed_options();
    options.log_file = directory.path("run.log");
    const ConsoleRun run = run_to_memory(options, mixed_table());
    // A failed test is not an output error: finish has a value, and that value is false.
    ASSERT_TRUE(run.finish.has_value());
    EXPECT_FALSE(*run.finish);
    // beta_prints passed, so its output is not shown, while gamma's appears under the failures
    // with the note after it. The summary accounts for all five entries: 2 passed, 1 failed, 1
    // ignored, 1 filtered out.
    EXPECT_EQ(mask_variable_parts(run.text),
              "\nrunning 4 tests\n"
              "test alpha ... ok\n"
              "test beta_prints ... ok\n"
              "test gamma - should panic ... FAILED\n"
              "test delta ... ignored, needs hardware\n"
              "\nfailures:\n\n"
              "---- gamma stdout ----\n"
              "gamma output\n"
              "note: test did not panic as expected at runner/tests/fixture.cpp:10:4\n"
              "\nfailures:\n"
              "    gamma\n"
              "\ntest result: FAILED. 2 passed; 1 failed; 1 ignored; 0 measured; 1 filtered out; "
              "finished in <time>s\n\n");
    // In the log the outcome comes first and the name last. gamma stands there without the "should
    // panic" that the console adds, and no captured output is included.
    EXPECT_EQ(TempDirectory::contents(*options.log_file),
              "ok alpha\n"
              "ok beta_prints\n"
              "failed: test did not panic as expected at runner/tests/fixture.cpp:10:4 gamma\n"
              "ignored: needs hardware delta\n");
}

// The same single passing test goes through every listed format. Times differ from run to run, so
// they are masked before comparing; everything else must match to the byte.
TEST(RunConsole, EachFormatWritesTheRunItsWay) {
    struct Case {
        ReportFormat format;
        std::string text;
    };
    const Case cases[] = {
        {ReportFormat::Pretty,
         "\nrunning 1 test\ntest alpha ... ok\n\n"
         "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in <time>s\n\n"},
        {ReportFormat::Terse,
         "\nrunning 1 test\n.\n"
         "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in <time>s\n\n"},
        {ReportFormat::Json,
         "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n"
         "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"alpha\" }\n"
         "{ \"type\": \"test\", \"name\": \"alpha\", \"event\": \"ok\" }\n"
         "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"failed\": 0, \"ignored\": 0, \"measured\": 0, "
         "\"filtered_out\": 0, \"exec_time\": <time> }\n"},
        {ReportFormat::Junit,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" "
         "errors=\"0\" failures=\"0\" tests=\"1\" skipped=\"0\" ><testcase classname=\"unknown\" name=\"alpha\" "
         "time=\"<time>\"/><system-out/><system-err/></testsuite></testsuites>\n"},
    };
    for (const Case& c : cases) {
        const ConsoleRun run = run_to_memory(serial(c.format), table(passing("alpha")));
        ASSERT_TRUE(run.finish.has_value());
        EXPECT_TRUE(*run.finish);
        EXPECT_EQ(mask_variable_parts(run.text), c.text);
    }
}

TEST(RunConsole, BenchmarkNamesArePaddedToTheLongestBenchmarkOfTheTable) {
    RunOptions options = serial();
    // Lets the bench entries be measured. They are then counted as measured in the summary and not
    // as passed.
    options.benchmark_mode = true;
    // The longest name is a test's: tests are never padded and do not set the width.
    const ConsoleRun run = run_to_memory(
        options, table(bench("short", idle), bench("longer_one", idle), passing("the_longest_name_of_all")));
    ASSERT_TRUE(run.finish.has_value());
    // "short" has 5 characters and "longer_one" 10, so 5 spaces of padding and the usual one
    // precede the dots. The test's 23 characters have no influence. The test is also reported
    // before the benchmarks, although it is last in the table.
    EXPECT_EQ(mask_variable_parts(run.text),
              "\nrunning 3 tests\n"
              "test the_longest_name_of_all ... ok\n"
              "test short      ... bench: <bench summary>\n"
              "test longer_one ... bench: <bench summary>\n"
              "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 2 measured; 0 filtered out; finished in <time>s\n\n");
}

TEST(RunConsole, ColoursAreTheSinks) {
    // Readable markers replace real escape sequences, so the expected text shows exactly where a
    // colour begins and ends: around the word "ok" and nothing else.
    TerminalColors colors;
    colors.foreground[2] = "<green>";
    colors.reset = "<reset>";
    // The options are the same as in the uncoloured runs; the colours arrive with the sink alone.
    const ConsoleRun run = run_to_memory(serial(), table(passing("alpha")), std::nullopt, colors);
    EXPECT_EQ(mask_variable_parts(run.text),
              "\nrunning 1 test\ntest alpha ... <green>ok<reset>\n\n"
              "test result: <green>ok<reset>. 1 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in <time>s\n\n");
}

TEST(RunConsole, AnOutputErrorEndsTheRunWithoutSummary) {
    // Cut inside the failures section: the error comes back and nothing follows the cut.
    const ConsoleRun whole = run_to_memory(mixed_options(), mixed_table());
    // The first "failures:" opens the section with the captured output. Three bytes further on the
    // output breaks off after "fai".
    const std::size_t cut = whole.text.find("failures:") + 3;
    const ConsoleRun run = run_to_memory(mixed_options(), mixed_table(), cut);
    ASSERT_FALSE(run.finish.has_value());
    EXPECT_EQ(run.finish.error().kind(), IoErrorKind::BrokenPipe);
    // This comparison needs no masking: the elapsed time stands in the summary, which comes after
    // the cut, so both runs agree up to it.
    EXPECT_EQ(run.text, whole.text.substr(0, cut));
}

TEST(RunConsole, ALogFileThatCannotBeCreatedEndsTheRunBeforeAnyOutput) {
    TempDirectory directory;
    RunOptions options = serial();
    // The directory "missing" is not created, so opening the file fails.
    options.log_file = directory.path("missing/run.log");
    const ConsoleRun run = run_to_memory(options, table(passing("alpha")));
    ASSERT_FALSE(run.finish.has_value());
    EXPECT_EQ(run.finish.error().kind(), IoErrorKind::NotFound);
    // Even the "running 1 test" line is absent, so the log has to be opened before the first write
    // to the sink.
    EXPECT_EQ(run.text, "");
}

// A table for listings: a test, a benchmark, an ignored test and one that a filter drops.
std::vector<TestCase> listing_table() {
    // delta is ignored but is still listed as a test; only "skipped" disappears, through the
    // filter in listing_options.
    return table(passing("alpha"), bench("bench_one", idle), ignored("delta", [] { return BodyResult::success(); }),
                 passing("skipped"));
}

RunOptions listing_options(ReportFormat format) {
    RunOptions options;
    options.format = format;
    options.skip_filters = {"skipped"};
    return options;
}

TEST(ListConsole, EachFormatListsTheSelectedEntries) {
    // Shared by two cases below, because Junit is listed just like Pretty. alpha and delta make
    // the 2 tests; being ignored does not change that count.
    const std::string pretty = "alpha: test\nbench_one: benchmark\ndelta: test\n\n2 tests, 1 benchmark\n";
    struct Case {
        ReportFormat format;
        std::string text;
    };
    // Terse gives the same entries without the totals. In Json the total of 3 is 2 tests and 1
    // benchmark, and the ignored entry is counted again on its own.
    const Case cases[] = {
        {ReportFormat::Pretty, pretty},
        {ReportFormat::Junit, pretty},
        {ReportFormat::Terse, "alpha: test\nbench_one: benchmark\ndelta: test\n"},
        {ReportFormat::Json,
         "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
         "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"alpha\", \"ignore\": false, "
         "\"ignore_message\": \"\", \"source_path\": \"runner/tests/fixture.cpp\", \"start_line\": 10, "
         "\"start_col\": 4, \"end_line\": 10, \"end_col\": 20 }\n"
         "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"bench_one\", \"ignore\": false, "
         "\"ignore_message\": \"\", \"source_path\": \"runner/tests/fixture.cpp\", \"start_line\": 10, "
         "\"start_col\": 4, \"end_line\": 10, \"end_col\": 20 }\n"
         "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"delta\", \"ignore\": true, "
         "\"ignore_message\": \"needs hardware\", \"source_path\": \"runner/tests/fixture.cpp\", \"start_line\": 10, "
         "\"start_col\": 4, \"end_line\": 10, \"end_col\": 20 }\n"
         "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 2, \"benchmarks\": 1, \"total\": 3, "
         "\"ignored\": 1 }\n"},
    };
    for (const Case& c : cases) {
        const Listing listing = list_to_memory(listing_options(c.format), listing_table());
        ASSERT_TRUE(listing.status);
        EXPECT_EQ(listing.text, c.text);
    }
}

TEST(ListConsole, IgnoredModeClearsTheMarkAndTheCount) {
    RunOptions options = listing_options(ReportFormat::Json);
    // Selects delta alone. As it would really run in this mode, it is listed with "ignore" false
    // and the ignored count is 0, while its message stays.
    options.ignored_mode = IgnoredMode::OnlyIgnored;
    const Listing listing = list_to_memory(options, listing_table());
    ASSERT_TRUE(listing.status);
    EXPECT_EQ(listing.text,
              "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
              "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"delta\", \"ignore\": false, "
              "\"ignore_message\": \"needs hardware\", \"source_path\": \"runner/tests/fixture.cpp\", "
              "\"start_line\": 10, \"start_col\": 4, \"end_line\": 10, \"end_col\": 20 }\n"
              "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, \"benchmarks\": 0, \"total\": 1, "
              "\"ignored\": 0 }\n");
}

TEST(ListConsole, LogsEachListedEntry) {
    TempDirectory directory;
    RunOptions options = listing_options(ReportFormat::Pretty);
    options.log_file = directory.path("list.log");
    ASSERT_TRUE(list_to_memory(options, listing_table()).status);
    // The log has its own form, kind before name, and leaves out the blank line and the totals of
    // the console listing.
    EXPECT_EQ(TempDirectory::contents(*options.log_file), "test alpha\nbenchmark bench_one\ntest delta\n");
}

TEST(ListConsole, ReturnsTheFirstErrorAndWritesNothingAfterIt) {
    const Listing whole = list_to_memory(listing_options(ReportFormat::Pretty), listing_table());
    // Tries a failure at every byte position. A cut equal to the full length would let the whole
    // listing through, so the loop stops one before it.
    for (std::size_t cut = 0; cut < whole.text.size(); ++cut) {
        const Listing listing = list_to_memory(listing_options(ReportFormat::Pretty), listing_table(), cut);
        ASSERT_FALSE(listing.status) << "cut at " << cut;
        EXPECT_EQ(listing.status.error().kind(), IoErrorKind::BrokenPipe);
        // Exactly the bytes before the cut: nothing accepted is lost, and no later write is tried
        // with a shorter piece that might appear after the gap.
        EXPECT_EQ(listing.text, whole.text.substr(0, cut));
    }

    // The other source of an error is the log file. It is opened first, so the listing stays
    // empty.
    TempDirectory directory;
    RunOptions options = listing_options(ReportFormat::Pretty);
    options.log_file = directory.path("missing/list.log");
    const Listing no_log = list_to_memory(options, listing_table());
    ASSERT_FALSE(no_log.status);
    EXPECT_EQ(no_log.status.error().kind(), IoErrorKind::NotFound);
    EXPECT_EQ(no_log.text, "");
}

// Colours need both conditions: the choice must allow them and TERM must name a terminal that can
// be looked up. Each of the last three cases breaks one of them.
TEST(ReportColors, OnlyWithColourEnabledAndAKnownTerminal) {
    struct Case {
        ColorChoice choice;
        std::optional<std::string> term;
        bool coloured;
    };
    const Case cases[] = {
        {ColorChoice::Always, "xterm-256color", true},
        {ColorChoice::Never, "xterm-256color", false},
        {ColorChoice::Always, "tavu-no-such-terminal", false},
        {ColorChoice::Always, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Names the terminal in a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.term.value_or("TERM unset"));
        ScopedEnv env;
        if (c.term) {
            env.set("TERM", *c.term);
        } else {
            env.unset("TERM");
        }
        RunOptions options;
        options.color = c.choice;
        const std::optional<TerminalColors> colors = report_colors(options);
        // Stops the test on a mismatch. Past this point colours exist only in a case that expects
        // them, and that case has a term, so *c.term below has a value.
        ASSERT_EQ(colors.has_value(), c.coloured);
        if (colors) {
            // The expected values are read for the same terminal and not written out, so the test
            // does not depend on the sequences the machine's terminal database holds.
            EXPECT_EQ(colors->foreground, read_terminal_colors(*c.term)->foreground);
            EXPECT_EQ(colors->reset, read_terminal_colors(*c.term)->reset);
        }
    }
}

}  // namespace
}  // namespace tavu::test
