// The JUnit XML report: whole documents of runs, each checked against the CI server's schema.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "runner/tests/golden.hpp"
#include "runner/tests/report_run_driver.hpp"
#include "runner/tests/support/report_validation.hpp"
#include "tavu/report/junit_report.hpp"

namespace tavu::test {
namespace {

using namespace testing_support;

// 38 bytes without a line break. One test below adds to this length to choose where the output
// breaks.
constexpr std::string_view DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Compares with the golden file, and checks the document is one valid line.
void expect_document(const char* golden, const std::string& document) {
    golden::expect_golden_raw(golden, document);
    // Together with the next check this makes the final line feed the only one, so line feeds in
    // names, messages or captured output may not reach the document raw.
    EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 1);
    EXPECT_TRUE(document.ends_with("\n"));
    // The problems come back as text, so a failing comparison prints them.
    EXPECT_EQ(testing::junit_document_problems(document), "");
}

TEST(JunitReport, DefaultRunHasNoTestCase) {
    WriterRun run(make_junit_report);
    run.start(1);
    EXPECT_EQ(run.output(), DECLARATION);
    // An ignored test is no failure: a run with nothing else in it still finishes as a success.
    run.test(hardware_test(), outcome::Ignored{});
    EXPECT_EQ(run.output(), DECLARATION);  // nothing before the totals are known
    EXPECT_TRUE(run.finish(Duration{0, 1'230'000}));
    expect_document("junit_default_run.xml", run.output());
}

TEST(JunitReport, IncludeIgnoredRunnerSucceeds) {
    WriterRun run(make_junit_report);
    run.start(1);
    run.test(hardware_test_run(), outcome::Passed{});
    EXPECT_TRUE(run.finish(Duration{12, 345'000'000}));
    expect_document("junit_include_ignored_pass.xml", run.output());
}

TEST(JunitReport, IncludeIgnoredRunnerFailsWithItsPanicReportAsOutput) {
    WriterRun run(make_junit_report);
    run.start(1);
    // The panic report is passed as the test's captured output; the outcome itself carries no
    // message.
    run.test(hardware_test_run(), outcome::Failed{}, {}, HARDWARE_PANIC_REPORT);
    EXPECT_FALSE(run.finish(Duration{3, 0}));
    expect_document("junit_include_ignored_fail.xml", run.output());
}

TEST(JunitReport, PassingTestOutputOnlyWithShowOutput) {
    // The same two tests run twice and only the flag differs, so the two golden files show its
    // whole effect. The second test printed nothing, which covers empty output under both
    // settings.
    for (const bool show_output : {false, true}) {
        WriterRun run(make_junit_report, show_output);
        run.start(2);
        run.test(named_test("tests::prints"), outcome::Passed{}, {}, "hello\nworld\n");
        run.test(named_test("tests::silent"), outcome::Passed{}, {}, "");
        EXPECT_TRUE(run.finish(Duration{0, 500'000}));
        expect_document(show_output ? "junit_show_output.xml" : "junit_output_hidden.xml", run.output());
    }
}

TEST(JunitReport, MixedRunWritesEveryOutcomeTemplate) {
    // Line feeds and double quotes in a message: neither may end the document's single line or an
    // attribute early.
    const std::string mismatch =
        "panic did not contain expected string\n      panic message: \"xyz\"\n expected substring: \"abc\"";
    TestDescriptor ignored = named_test("tests::later");
    ignored.ignore = true;

    WriterRun run(make_junit_report);
    // The 16 matches the number of `run.test` calls below; a new case here changes both.
    run.start(16, 99, 3);
    // Quotes, a backslash, markup characters, a tab and a two-byte UTF-8 letter in one name, with
    // an escape byte that XML 1.0 does not allow even as a character reference.
    run.test(named_test("say \"hi\" \\ <&> tab\there esc\x1b[0m caf\xC3\xA9", TestKind::Integration),
             outcome::Passed{}, exec_time(2, 0));
    // This name and the next two have two, no and one `::` separators, and their times run from
    // 1.5 seconds through zero to 100 nanoseconds.
    run.test(named_test("a::b::c"), outcome::Passed{}, exec_time(1, 500'000'000), "", true);
    run.test(named_test("top"), outcome::Passed{}, exec_time(0, 0));
    run.test(named_test("tests::tiny"), outcome::Passed{}, exec_time(0, 100));
    run.test(named_test("tests::quarter"), outcome::Passed{}, exec_time(0, 250'000'000), "hidden without --show-output\n");
    run.test(named_test("src/lib.cpp - parse (line 12)", TestKind::Doc), outcome::Passed{});
    run.test(named_test("src/lib.cpp-parse", TestKind::Doc), outcome::Passed{});
    run.test(named_test("odd::one", TestKind::Unclassified), outcome::Passed{});
    // Each piece is a different hazard: a byte that is not UTF-8, a control character XML 1.0
    // forbids, the end mark of a CDATA section, a processing instruction, and a carriage return,
    // which XML parsers normalise.
    run.test(named_test("tests::garbled"), outcome::Failed{}, {}, "lone \xFF byte, bell \x07, ]]> and <?pi?>\r\n");
    run.test(named_test("tests::quiet_failure"), outcome::Failed{});
    run.test(named_test("tests::wrong_panic"), outcome::FailedWithMessage{mismatch}, {}, "checking\n");
    run.test(named_test("tests::no_panic"), outcome::FailedWithMessage{"test did not panic as expected at src/lib.cpp:10:1"});
    run.test(named_test("tests::too_slow"), outcome::TimeLimitExceeded{}, exec_time(1, 0), "still going\n");
    run.test(ignored, outcome::Ignored{});
    run.test(named_test("bench::copy"), outcome::Measured{BenchSummary{10000.5, 1234.5, 1000, 1500, 42}});
    run.test(named_test("noop"), outcome::Measured{BenchSummary{20, 2, 2, 2, 0}});
    // Five tests above count against the run: three plain or message failures would do, but the
    // time limit and the garbled output are among them too.
    EXPECT_FALSE(run.finish(Duration{3, 750'000'000}));
    expect_document("junit_mixed_run.xml", run.output());
}

TEST(JunitReport, ListingIsNotImplemented) {
    WriterRun run(make_junit_report);
    // Called on the writer itself, so that each status can be examined. All three calls must fail
    // alike and leave the output empty.
    const IoStatus statuses[] = {run.writer().on_discovery_start(),
                                 run.writer().on_test_discovered(hardware_test(), "test"),
                                 run.writer().on_discovery_finish(DiscoveryState{})};
    for (const IoStatus& status : statuses) {
        ASSERT_FALSE(status);
        EXPECT_EQ(io_error_text(status.error()), "Error { kind: Other, message: \"not yet implemented!\" }");
    }
    EXPECT_EQ(run.output(), "");
}

TEST(JunitReport, ReturnsTheOutputErrorAndLeavesTheDocumentIncomplete) {
    // The last argument limits how much output is accepted: five bytes end inside the declaration,
    // so the very first write fails.
    WriterRun declaration_fails(make_junit_report, false, 5);
    const IoStatus started = declaration_fails.writer().on_run_start(1, std::nullopt);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind(), IoErrorKind::BrokenPipe);

    // The 22 is the length of `<testsuites><testsuite`, 12 and 10 characters. With the
    // declaration's 38 the output breaks after 60 bytes, in the middle of a tag.
    WriterRun body_fails(make_junit_report, false, DECLARATION.size() + 22);
    body_fails.start(1);
    body_fails.test(hardware_test_run(), outcome::Failed{}, {}, HARDWARE_PANIC_REPORT);
    // The finish call is made directly on the writer, so the totals that go with the one failed
    // test are filled in by hand.
    ConsoleRunState state;
    state.failed = 1;
    const RunFinish finished = body_fails.writer().on_run_finish(state);
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error().kind(), IoErrorKind::BrokenPipe);
    // What was written before the error stays as it is; nothing is taken back or closed.
    EXPECT_EQ(body_fails.output(), std::string(DECLARATION) + "<testsuites><testsuite");
}

}  // namespace
}  // namespace tavu::test
