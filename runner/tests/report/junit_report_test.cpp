// The JUnit XML report: whole documents of runs, each checked against the CI server's schema.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "report/junit_report.hpp"
#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/report_driver.hpp"
#include "runner/tests/support/report_validation.hpp"

namespace tavu::test {
namespace {

using namespace report_testing;

// There is no newline after the declaration: the whole document is one line, and its only newline
// comes at the very end.
constexpr std::string_view DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Compares with the golden file, and checks the document is one valid line.
void expect_document(const char* golden, const std::string& document) {
    golden::expect_golden_raw(golden, document);
    // Together with the next check this puts the single newline last, so a line break inside a
    // message or captured output must not reach the document raw.
    EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 1);
    EXPECT_TRUE(document.ends_with("\n"));
    // The validator answers with a description of what is wrong, and an empty one means it found
    // nothing. This check does not depend on the golden file.
    EXPECT_EQ(testing::junit_document_problems(document), "");
}

// `fail_after` is the number of bytes the output accepts before it reports an error; without a
// value it accepts everything.
DriverSetup junit(bool show_output = false, std::optional<std::size_t> fail_after = std::nullopt) {
    DriverSetup setup;
    setup.format = ReportFormat::Junit;
    setup.show_output = show_output;
    setup.fail_after = fail_after;
    return setup;
}

TEST(JunitReport, DefaultRunHasNoTestCase) {
    ReportDriver run(junit());
    run.run_start(1);
    // The declaration does not depend on any result, so it is written at once. The counts are
    // attributes of an element that encloses the test cases, which is why the rest has to wait for
    // finish.
    EXPECT_EQ(run.text(), DECLARATION);
    run.test(hardware_test(), outcome::Ignored{});
    EXPECT_EQ(run.text(), DECLARATION);  // nothing before the totals are known
    EXPECT_EQ(run.finish(RunExecTime{Duration{0, 1'230'000}}), true);
    expect_document("junit_default_run.xml", run.text());
}

TEST(JunitReport, IncludeIgnoredRunnerSucceeds) {
    ReportDriver run(junit());
    run.run_start(1);
    run.test(hardware_test_run(), outcome::Passed{});
    EXPECT_EQ(run.finish(RunExecTime{Duration{12, 345'000'000}}), true);
    expect_document("junit_include_ignored_pass.xml", run.text());
}

TEST(JunitReport, IncludeIgnoredRunnerFailsWithItsPanicReportAsOutput) {
    ReportDriver run(junit());
    run.run_start(1);
    // The panic report must appear although show_output is off, since the test failed.
    run.test(hardware_test_run(), outcome::Failed{}, {}, HARDWARE_PANIC_REPORT);
    EXPECT_EQ(run.finish(RunExecTime{Duration{3, 0}}), false);
    expect_document("junit_include_ignored_fail.xml", run.text());
}

TEST(JunitReport, PassingTestOutputOnlyWithShowOutput) {
    // The same events run under both settings, each with its own golden file; only the treatment
    // of a passing test's output may differ.
    for (const bool show_output : {false, true}) {
        ReportDriver run(junit(show_output));
        run.run_start(2);
        run.test(named("tests::prints"), outcome::Passed{}, {}, "hello\nworld\n");
        run.test(named("tests::silent"), outcome::Passed{}, {}, "");
        EXPECT_EQ(run.finish(RunExecTime{Duration{0, 500'000}}), true);
        expect_document(show_output ? "junit_show_output.xml" : "junit_output_hidden.xml", run.text());
    }
}

TEST(JunitReport, MixedRunWritesEveryOutcomeTemplate) {
    const std::string mismatch =
        "panic did not contain expected string\n      panic message: \"xyz\"\n expected substring: \"abc\"";
    TestDescriptor ignored = named("tests::later");
    ignored.ignore = true;

    ReportDriver run(junit());
    run.filtered_out(3);
    // Sixteen is the number of tests reported below, without the three filtered out.
    run.run_start(16, 99);
    // The quote, `<` and `&` have to be escaped in XML, and the escape character 0x1b is not
    // allowed in XML 1.0 even as a character reference.
    run.test(named("say \"hi\" \\ <&> tab\there esc\x1b[0m caf\xC3\xA9", TestKind::Integration), outcome::Passed{},
             exec_time(2, 0));
    // This name and the next cover a path with two separators and a name with none.
    run.test(named("a::b::c"), outcome::Passed{}, exec_time(1, 500'000'000), "", true);
    run.test(named("top"), outcome::Passed{}, exec_time(0, 0));
    run.test(named("tests::tiny"), outcome::Passed{}, exec_time(0, 100));
    run.test(named("tests::quarter"), outcome::Passed{}, exec_time(0, 250'000'000), "hidden without --show-output\n");
    // Two forms of documentation test name, one with spaces around the dash and a line number, one
    // without either.
    run.test(named("src/lib.cpp - parse (line 12)", TestKind::Doc), outcome::Passed{});
    run.test(named("src/lib.cpp-parse", TestKind::Doc), outcome::Passed{});
    run.test(named("odd::one", TestKind::Unclassified), outcome::Passed{});
    // Each part is awkward in XML for its own reason: 0xFF is not UTF-8, the bell is a forbidden
    // character, `]]>` would close a CDATA section, `<?pi?>` looks like markup, and a parser turns
    // a raw CR LF into a single LF.
    run.test(named("tests::garbled"), outcome::Failed{}, {}, "lone \xFF byte, bell \x07, ]]> and <?pi?>\r\n");
    run.test(named("tests::quiet_failure"), outcome::Failed{});
    run.test(named("tests::wrong_panic"), outcome::FailedWithMessage{mismatch}, {}, "checking\n");
    run.test(named("tests::no_panic"),
             outcome::FailedWithMessage{"test did not panic as expected at src/lib.cpp:10:1"});
    run.test(named("tests::too_slow"), outcome::TimeLimitExceeded{}, exec_time(1, 0), "still going\n");
    run.test(ignored, outcome::Ignored{});
    run.test(named("bench::copy"), outcome::Measured{BenchSummary{10000.5, 1234.5, 1000, 1500, 42}});
    run.test(named("noop"), outcome::Measured{BenchSummary{20, 2, 2, 2, 0}});
    EXPECT_EQ(run.finish(RunExecTime{Duration{3, 750'000'000}}), false);
    expect_document("junit_mixed_run.xml", run.text());
}

// Attempts before the last as flakyFailure (the test passed at last) or rerunFailure elements, each with
// its output; tests cut short typed by how they ended. The file calls the tests the run stopped
// errors; the console's document counts them with the failures.
TEST(JunitReport, RetriedAndCutTests) {
    struct Case {
        const char* golden;
        bool file;
        bool show_output;
        std::string_view counts;
    };
    // Two of the five unsuccessful tests move from failures to errors in the file form, 2 + 3
    // against 0 + 5, while the total stays at ten.
    const Case cases[] = {
        {"junit_retries.xml", false, false, "errors=\"0\" failures=\"5\" tests=\"10\""},
        {"junit_retries_show_output.xml", false, true, "errors=\"0\" failures=\"5\" tests=\"10\""},
        {"junit_file_retries.xml", true, false, "errors=\"2\" failures=\"3\" tests=\"10\""},
        {"junit_file_retries_show_output.xml", true, true, "errors=\"2\" failures=\"3\" tests=\"10\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        DriverSetup setup = junit(c.show_output);
        // Naming a program selects the report file's form of the document; left unset, the
        // console's form is written.
        if (c.file) setup.file_of_program = "suite";
        ReportDriver run(setup);
        EXPECT_EQ(retried_and_cut_run(run), false);
        expect_document(c.golden, run.text());
        // The three attributes are searched as one string, so their order and spacing matter as
        // well as their values.
        EXPECT_NE(run.text().find(c.counts), std::string::npos);
    }
}

TEST(JunitReport, ReturnsTheOutputErrorAndLeavesTheDocumentIncomplete) {
    // Five bytes end inside the declaration, so the error already comes at the start of the run.
    // The driver keeps it, and it is read through error().
    ReportDriver declaration_fails(junit(false, 5));
    declaration_fails.run_start(1);
    ASSERT_TRUE(declaration_fails.error().has_value());
    EXPECT_EQ(declaration_fails.error()->kind(), IoErrorKind::BrokenPipe);

    // The declaration fits, and the 22 further bytes are exactly `<testsuites>` (12) and
    // `<testsuite` (10).
    ReportDriver body_fails(junit(false, DECLARATION.size() + 22));
    body_fails.run_start(1);
    body_fails.test(hardware_test_run(), outcome::Failed{}, {}, HARDWARE_PANIC_REPORT);
    // No value means the report could not be written, which is distinct from false for a run with
    // failures.
    EXPECT_EQ(body_fails.finish(), std::nullopt);
    ASSERT_TRUE(body_fails.error().has_value());
    EXPECT_EQ(body_fails.error()->kind(), IoErrorKind::BrokenPipe);
    EXPECT_EQ(body_fails.text(), std::string(DECLARATION) + "<testsuites><testsuite");
}

}  // namespace
}  // namespace tavu::test
