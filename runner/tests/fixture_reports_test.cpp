// The fixture suite run end to end through every report format, compared with golden texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/tests/golden.hpp"
#include "runner/tests/support/program_run.hpp"
#include "runner/tests/support/report_validation.hpp"

namespace tavu::test::testing {
namespace {

struct Scenario {
    const char* golden;  // file under runner/tests/golden/<folder>
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    ReportStream stream = ReportStream::Text;  // what its readers check standard output as
    const char* program = TAVU_FIXTURE_SUITE;
    const char* folder = "fixture/";
};

// Test names and failure messages show the golden file, not the record's bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.golden; }

class FixtureReports : public ::testing::TestWithParam<Scenario> {};

TEST_P(FixtureReports, MatchesGolden) {
    const Scenario& s = GetParam();
    ProgramLaunch launch{s.program, s.args, "fixture_suite", s.env};
    // Defaults that would otherwise leak in from the caller's environment; two threads whatever
    // the machine has, so the report's layout does not depend on it.
    for (const char* name : {"TAVU_TEST_UNSTABLE", "TAVU_TEST_NOCAPTURE", "TAVU_TEST_SHUFFLE",
                             "TAVU_TEST_SHUFFLE_SEED", "TAVU_BACKTRACE", "TAVU_TEST_TIME_UNIT",
                             "TAVU_TEST_TIME_INTEGRATION", "TAVU_TEST_TIME_DOC"}) {
        launch.env.try_emplace(name, std::nullopt);
    }
    launch.env.try_emplace("TAVU_TEST_THREADS", "2");
    const ProgramRun run = run_program(launch);
    golden::expect_golden(std::string(s.folder) + s.golden, observed_run(run));
    EXPECT_EQ(report_stream_problems(s.stream, run.out), "");
}

// A scenario's test is named after its golden file, extension left out.
std::string scenario_name(const ::testing::TestParamInfo<Scenario>& info) {
    const std::string name = info.param.golden;
    return name.substr(0, name.find('.'));
}

const std::map<std::string, std::optional<std::string>> UNSTABLE{{"TAVU_TEST_UNSTABLE", "1"}};
constexpr ReportStream JSON = ReportStream::JsonLines;
constexpr ReportStream JUNIT = ReportStream::JunitDocument;

INSTANTIATE_TEST_SUITE_P(
    Formats, FixtureReports,
    ::testing::Values(
        Scenario{"pretty_serial.txt", {"--test-threads", "1"}, {}},
        Scenario{"pretty_show_output.txt", {"--test-threads", "1", "--show-output"}, {}},
        Scenario{"pretty_list.txt", {"--list"}, {}},
        Scenario{"pretty_bench.txt", {"--bench"}, {}},
        Scenario{"pretty_bench_and_tests.txt", {"--bench", "--test", "--test-threads", "1", "passes", "sum"}, {}},
        Scenario{"pretty_time_limits.txt",
                 {"-Z", "unstable-options", "--ensure-time", "--test-threads", "1", "parser::", "integration"},
                 {{"TAVU_TEST_UNSTABLE", "1"}, {"TAVU_TEST_TIME_UNIT", "0,0"}}},
        Scenario{"pretty_note_once.txt",
                 {"--test-threads", "1", "fails_with", "multi_line"}, {{"TAVU_BACKTRACE", "0"}}},
        Scenario{"terse_serial.txt", {"-q", "--test-threads", "1"}, {}},
        Scenario{"terse_list.txt", {"--list", "--format", "terse"}, {}},
        Scenario{"json_serial.txt", {"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}, UNSTABLE,
                 JSON},
        Scenario{"json_show_output.txt",
                 {"-Z", "unstable-options", "--format", "json", "--test-threads", "1", "--show-output", "print"},
                 UNSTABLE, JSON},
        Scenario{"json_list.txt", {"-Z", "unstable-options", "--format", "json", "--list"}, UNSTABLE, JSON},
        Scenario{"json_bench.txt", {"-Z", "unstable-options", "--format", "json", "--bench", "copies"}, UNSTABLE, JSON},
        Scenario{"junit_serial.txt", {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"}, UNSTABLE,
                 JUNIT},
        Scenario{"junit_list.txt", {"-Z", "unstable-options", "--format", "junit", "--list"}, UNSTABLE},
        Scenario{"no_capture.txt", {"--no-capture", "--test-threads", "1", "prints_through_every_facility"}, {}},
        Scenario{"shuffled.txt",
                 {"-Z", "unstable-options", "--shuffle-seed", "42", "--test-threads", "1", "parser", "passes"},
                 UNSTABLE}),
    scenario_name);

// The ways of writing tests, and the messages of their failures, in every report that shows them.
constexpr const char* AUTHORING = TAVU_AUTHORING_SUITE;
INSTANTIATE_TEST_SUITE_P(
    AuthoringSuite, FixtureReports,
    ::testing::Values(
        Scenario{"pretty.txt", {"--test-threads", "1"}, {}, ReportStream::Text, AUTHORING, "authoring/"},
        Scenario{"json.txt", {"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}, UNSTABLE, JSON,
                 AUTHORING, "authoring/"},
        Scenario{"junit.txt", {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"}, UNSTABLE,
                 JUNIT, AUTHORING, "authoring/"},
        Scenario{"json_list.txt", {"-Z", "unstable-options", "--format", "json", "--list"}, UNSTABLE, JSON, AUTHORING,
                 "authoring/"},
        // Two tests of one name: refused before anything runs, whatever the command line asks.
        Scenario{"duplicate_names.txt", {"--list"}, {}, ReportStream::Text, TAVU_DUPLICATE_NAMES_SUITE,
                 "authoring/"}),
    scenario_name);

}  // namespace
}  // namespace tavu::test::testing
