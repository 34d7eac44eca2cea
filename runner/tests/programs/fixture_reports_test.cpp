// The fixture suite run end to end through every report format and every way it ends, compared with golden texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/tests/support/fixture_launch.hpp"
#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/output_masks.hpp"
#include "runner/tests/support/program_run.hpp"
#include "runner/tests/support/report_validation.hpp"

namespace tavu::test::testing {
namespace {

// Each scenario launches a suite program with its arguments and environment, and both tests of the
// fixture compare the observed run with the scenario's golden file. The first test runs the
// program as it is and also checks the raw standard output as a report stream; the second adds
// TAVU_TEST_SUPERVISE and must reach the same golden text. Three instantiations supply the
// scenarios: report formats, ways to end, and the authoring suites. Scenarios are written as
// positional initializers that lean on the defaults, so a new field belongs at the end, with a
// default of its own.
struct Scenario {
    const char* golden;  // file under runner/tests/golden/<folder>
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    // Only MatchesGolden reads this. A scenario that leaves it out is checked as text, and
    // junit_list.txt does so although it asks for the junit format.
    ReportStream stream = ReportStream::Text;  // what its readers check standard output as
    bool close_stdout = false;                 // a reader of standard output that is already gone
    const char* program = TAVU_FIXTURE_SUITE;
    // Joined to `golden` with no separator added, so it must end in a slash: "fixture/" and
    // "terse_list.txt" give "fixture/terse_list.txt".
    const char* folder = "fixture/";
};

// Test names and failure messages show the golden file, not the record's bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.golden; }

// Holds no state of its own. Each TEST_P below runs once for each scenario, so one added scenario
// means two more tests that share one golden file.
class FixtureReports : public ::testing::TestWithParam<Scenario> {};

TEST_P(FixtureReports, MatchesGolden) {
    const Scenario& s = GetParam();
    ProgramLaunch launch = fixture_launch(s.args, s.env, s.program);
    launch.close_stdout = s.close_stdout;
    const ProgramRun run = run_program(launch);
    golden::expect_golden(std::string(s.folder) + s.golden, observed_run(run));
    // Takes run.out as the program wrote it, not the observed text. The problems come back as a
    // string, so comparing with "" prints them when there are any.
    EXPECT_EQ(report_stream_problems(s.stream, run.out), "");
}

// A supervised run in which nothing dies shows the same bytes, whatever the scenario.
TEST_P(FixtureReports, SupervisedMatchesTheSameGolden) {
    const Scenario& s = GetParam();
    // A copy, because the parameter is const and the other test must not see the added variable.
    std::map<std::string, std::optional<std::string>> env = s.env;
    env["TAVU_TEST_SUPERVISE"] = "1";
    ProgramLaunch launch = fixture_launch(s.args, env, s.program);
    launch.close_stdout = s.close_stdout;
    const ProgramRun run = run_program(launch);
    // The same path as in MatchesGolden: a supervised run has no golden text of its own, so a
    // difference between the two modes fails one of the tests.
    golden::expect_golden(std::string(s.folder) + s.golden, observed_run(run));
}

// Accompanies `-Z unstable-options` in the arguments. Scenarios that need a further variable spell
// out the whole map instead.
const std::map<std::string, std::optional<std::string>> UNSTABLE{{"TAVU_TEST_UNSTABLE", "1"}};
constexpr ReportStream JSON = ReportStream::JsonLines;
constexpr ReportStream JUNIT = ReportStream::JunitDocument;

// A scenario's test is named after its golden file, extension left out.
std::string golden_name(const ::testing::TestParamInfo<Scenario>& info) {
    const std::string name = info.param.golden;
    // "pretty_serial.txt" becomes "pretty_serial"; a name without a dot is kept whole, since
    // substr then gets npos. GoogleTest wants unique names made of letters, digits and
    // underscores, so golden files within one instantiation must differ before their first dot.
    return name.substr(0, name.find('.'));
}

// Runs that execute tests pass `--test-threads 1`, so that results come in the order the golden
// text has them. The listings and the two runs with `--bench` but no `--test` do without it.
INSTANTIATE_TEST_SUITE_P(
    Formats, FixtureReports,
    ::testing::Values(
        Scenario{"pretty_serial.txt", {"--test-threads", "1"}, {}},
        Scenario{"pretty_show_output.txt", {"--test-threads", "1", "--show-output"}, {}},
        Scenario{"pretty_list.txt", {"--list"}, {}}, Scenario{"pretty_bench.txt", {"--bench"}, {}},
        Scenario{"pretty_bench_and_tests.txt", {"--bench", "--test", "--test-threads", "1", "passes", "sum"}, {}},
        Scenario{"pretty_time_limits.txt",
                 {"-Z", "unstable-options", "--ensure-time", "--test-threads", "1", "parser::", "integration"},
                 {{"TAVU_TEST_UNSTABLE", "1"}, {"TAVU_TEST_TIME_UNIT", "0,0"}}},
        Scenario{
            "pretty_note_once.txt", {"--test-threads", "1", "fails_with", "multi_line"}, {{"TAVU_BACKTRACE", "0"}}},
        Scenario{"terse_serial.txt", {"-q", "--test-threads", "1"}, {}},
        Scenario{"terse_list.txt", {"--list", "--format", "terse"}, {}},
        Scenario{
            "json_serial.txt", {"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}, UNSTABLE, JSON},
        Scenario{"json_show_output.txt",
                 {"-Z", "unstable-options", "--format", "json", "--test-threads", "1", "--show-output", "print"},
                 UNSTABLE,
                 JSON},
        Scenario{"json_list.txt", {"-Z", "unstable-options", "--format", "json", "--list"}, UNSTABLE, JSON},
        Scenario{"json_list_kinds.txt",
                 {"-Z", "unstable-options", "--format", "json", "--list"},
                 {{"TAVU_TEST_UNSTABLE", "1"}, {"TAVU_TEST_LIST_KIND", "1"}},
                 JSON},
        Scenario{"json_bench.txt", {"-Z", "unstable-options", "--format", "json", "--bench", "copies"}, UNSTABLE, JSON},
        Scenario{"junit_serial.txt",
                 {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"},
                 UNSTABLE,
                 JUNIT},
        Scenario{"junit_list.txt", {"-Z", "unstable-options", "--format", "junit", "--list"}, UNSTABLE},
        Scenario{"no_capture.txt", {"--no-capture", "--test-threads", "1", "prints_through_every_facility"}, {}},
        Scenario{"shuffled.txt",
                 {"-Z", "unstable-options", "--shuffle-seed", "42", "--test-threads", "1", "parser", "passes"},
                 UNSTABLE}),
    golden_name);

// Where run_main decides the exit status: every way to end with 101, and plain success beside them.
const std::string MISSING_LOG = "/tavu-no-such-directory/run.log";

// Runs select a single test with `--exact`, so the thread count cannot change the order of
// results. The scenarios differ from a passing one in as little as possible:
// exit_101_run_cannot_write.txt is exit_0_run_passes.txt with standard output closed, and
// exit_101_run_log_missing.txt is the same run with an unusable log path. To set close_stdout, the
// stream before it has to be written out too.
INSTANTIATE_TEST_SUITE_P(
    Endings, FixtureReports,
    ::testing::Values(Scenario{"exit_0_run_passes.txt", {"--exact", "passes"}, {}},
                      Scenario{"exit_101_command_line_error.txt", {"--frobnicate"}, {}},
                      Scenario{"exit_101_run_fails.txt", {"--exact", "must_panic_but_returns"}, {}},
                      Scenario{"exit_101_run_cannot_write.txt", {"--exact", "passes"}, {}, ReportStream::Text, true},
                      Scenario{"exit_101_run_log_missing.txt", {"--exact", "passes", "--logfile", MISSING_LOG}, {}},
                      Scenario{"exit_101_listing_cannot_write.txt", {"--list"}, {}, ReportStream::Text, true},
                      Scenario{"exit_101_listing_log_missing.txt", {"--list", "--logfile", MISSING_LOG}, {}}),
    golden_name);

// The ways of writing tests, and the messages of their failures, in every report that shows them.
constexpr const char* AUTHORING = TAVU_AUTHORING_SUITE;
// Program and folder change together here. With the default folder, json_list.txt would be
// compared with the fixture suite's golden file of the same name.
INSTANTIATE_TEST_SUITE_P(
    AuthoringSuite, FixtureReports,
    ::testing::Values(
        Scenario{"pretty.txt", {"--test-threads", "1"}, {}, ReportStream::Text, false, AUTHORING, "authoring/"},
        Scenario{"json.txt",
                 {"-Z", "unstable-options", "--format", "json", "--test-threads", "1"},
                 UNSTABLE,
                 JSON,
                 false,
                 AUTHORING,
                 "authoring/"},
        Scenario{"junit.txt",
                 {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"},
                 UNSTABLE,
                 JUNIT,
                 false,
                 AUTHORING,
                 "authoring/"},
        Scenario{"json_list.txt",
                 {"-Z", "unstable-options", "--format", "json", "--list"},
                 UNSTABLE,
                 JSON,
                 false,
                 AUTHORING,
                 "authoring/"},
        // Two tests of one name: refused before anything runs, whatever the command line asks.
        Scenario{"duplicate_names.txt",
                 {"--list"},
                 {},
                 ReportStream::Text,
                 false,
                 TAVU_DUPLICATE_NAMES_SUITE,
                 "authoring/"}),
    golden_name);

}  // namespace
}  // namespace tavu::test::testing
