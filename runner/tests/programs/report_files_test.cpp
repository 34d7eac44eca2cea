// Report files beside the console report, as CI servers and build systems read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/tests/support/fixture_launch.hpp"
#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/output_masks.hpp"
#include "runner/tests/support/report_validation.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test::testing {
namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// FORMATS below is built from this during start-up, and objects of one source file are initialized
// in the order of their definitions, so this one must stay above it.
const std::vector<std::string> UNSTABLE_ARGS = {"-Z", "unstable-options"};

// Takes both lists by value, so the shared UNSTABLE_ARGS stays as it is while the copy grows:
// adding {"--format", "json"} gives {"-Z", "unstable-options", "--format", "json"}.
std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Bare file names, not paths, sorted because directory_iterator promises no order. Comparing the
// whole list also reveals a leftover file that a check for one expected name would miss.
std::vector<std::string> directory_entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// One serial run, so that two runs report in the same order.
struct Format {
    const char* what;
    std::vector<std::string> args;
};
const Format FORMATS[] = {
    {"pretty", {"--test-threads", "1"}},
    {"terse", {"-q", "--test-threads", "1"}},
    {"json", with(UNSTABLE_ARGS, {"--format", "json", "--test-threads", "1"})},
    {"junit", with(UNSTABLE_ARGS, {"--format", "junit", "--test-threads", "1"})},
};

// Runs the suite twice for each console format, with and without the two file variables, and
// expects the same console text. The files hold JUnit and JSON whatever format the console uses.
TEST(ReportFiles, LeaveTheConsoleAsItIsAndHoldValidReports) {
    for (const Format& format : FORMATS) {
        SCOPED_TRACE(format.what);
        // A new directory for each format, so that files from the previous round cannot satisfy
        // the checks of this one.
        TempDirectory dir;
        // Set in both runs, even for the formats that pass no unstable option, so that the two
        // differ in the file variables alone.
        const Env unstable = {{"TAVU_TEST_UNSTABLE", "1"}};
        Env files = unstable;
        files.emplace("TAVU_TEST_JUNIT_FILE", dir.path("report.xml"));
        files.emplace("TAVU_TEST_JSON_FILE", dir.path("report.jsonl"));

        const ProgramRun plain = run_program(fixture_launch(format.args, unstable));
        const ProgramRun beside = run_program(fixture_launch(format.args, files));
        EXPECT_EQ(observed_run(beside), observed_run(plain));

        const std::string junit = TempDirectory::contents(dir.path("report.xml"));
        const std::string json = TempDirectory::contents(dir.path("report.jsonl"));
        EXPECT_EQ(junit_document_problems(junit), "");
        EXPECT_EQ(json_lines_problems(json), "");
        // The unfiltered fixture suite has failing tests, so a JSON file written through to its
        // end holds the suite's failed event.
        EXPECT_NE(json.find("\"type\": \"suite\", \"event\": \"failed\""), std::string::npos);
        // The exact list shows that no temporary or partial file stays beside the two reports.
        EXPECT_EQ(directory_entries(dir.path("")), (std::vector<std::string>{"report.jsonl", "report.xml"}));
    }
}

// A supervised run in which nothing dies writes the same files, times aside.
TEST(ReportFiles, SupervisedTheFilesAreTheSame) {
    for (const Format& format : FORMATS) {
        SCOPED_TRACE(format.what);
        // Index 0 is the plain run and index 1 the supervised one. The results are kept out here
        // because each run has its own directory, which ends with its round of the loop.
        std::string observed[2];
        std::string junit[2];
        std::string json[2];
        for (const int supervised : {0, 1}) {
            TempDirectory dir;
            Env env = {{"TAVU_TEST_UNSTABLE", "1"},
                       {"TAVU_TEST_JUNIT_FILE", dir.path("report.xml")},
                       {"TAVU_TEST_JSON_FILE", dir.path("report.jsonl")}};
            if (supervised == 1) env.emplace("TAVU_TEST_SUPERVISE", "1");
            observed[supervised] = observed_run(run_program(fixture_launch(format.args, env)));
            // Two separate runs take different times, so the variable parts are masked before the
            // files are compared.
            junit[supervised] = mask_variable_parts(TempDirectory::contents(dir.path("report.xml")));
            json[supervised] = mask_variable_parts(TempDirectory::contents(dir.path("report.jsonl")));
        }
        EXPECT_EQ(observed[1], observed[0]);
        EXPECT_EQ(junit[1], junit[0]);
        EXPECT_EQ(json[1], json[0]);
    }
}

// Both come from the same events of the same run, so they agree to the byte.
TEST(ReportFiles, AJsonFileHoldsWhatTheConsoleShows) {
    TempDirectory dir;
    const ProgramRun run =
        run_program(fixture_launch(with(UNSTABLE_ARGS, {"--format", "json"}),
                                   {{"TAVU_TEST_UNSTABLE", "1"}, {"TAVU_TEST_JSON_FILE", dir.path("report.jsonl")}}));
    EXPECT_EQ(run.exit_code(), 101);
    // No masking and no `--test-threads 1` here: one run produced both texts, so even times and
    // the order of results have to agree.
    EXPECT_EQ(TempDirectory::contents(dir.path("report.jsonl")), run.out);
}

// Messages, skipped cases, times and the program's name as the suite's: what CI summaries show. No
// unstable gate is needed.
TEST(ReportFiles, AJunitFileCarriesWhatCiServersShow) {
    TempDirectory dir;
    const ProgramRun run =
        run_program(fixture_launch({"--test-threads", "1"}, {{"TAVU_TEST_JUNIT_FILE", dir.path("report.xml")}}));
    EXPECT_EQ(run.exit_code(), 101);
    const std::string document = TempDirectory::contents(dir.path("report.xml"));
    EXPECT_EQ(junit_document_problems(document), "");
    golden::expect_golden("fixture/junit_file.xml", mask_variable_parts(document));
}

// XML_OUTPUT_FILE alone is enough to get a JUnit file. When TAVU_TEST_JUNIT_FILE is set too, it
// replaces that place and does not add a second one, hence the check that other.xml is absent.
TEST(ReportFiles, TheBuildSystemsPlaceServesUnlessOursIsGiven) {
    TempDirectory dir;
    const std::vector<std::string> args = {"--exact", "passes"};
    ASSERT_EQ(run_program(fixture_launch(args, {{"XML_OUTPUT_FILE", dir.path("wrapper.xml")}})).exit_code(), 0);
    EXPECT_EQ(junit_document_problems(TempDirectory::contents(dir.path("wrapper.xml"))), "");

    ASSERT_EQ(run_program(fixture_launch(args, {{"XML_OUTPUT_FILE", dir.path("other.xml")},
                                                {"TAVU_TEST_JUNIT_FILE", dir.path("ours.xml")}}))
                  .exit_code(),
              0);
    EXPECT_TRUE(std::filesystem::exists(dir.path("ours.xml")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("other.xml")));
}

TEST(ReportFiles, AFileThatCannotBeWrittenEndsTheRunAndLeavesNothingBehind) {
    TempDirectory dir;
    // The parent directory does not exist, so opening the file fails with "No such file or
    // directory".
    const std::string missing = dir.path("missing/report.xml");
    const ProgramRun run = run_program(fixture_launch({"--exact", "passes"}, {{"TAVU_TEST_JUNIT_FILE", missing}}));
    EXPECT_EQ(run.exit_code(), 101);
    // Empty output shows that the run stops on the unusable report file before it prints any
    // result.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: io error when listing tests: Custom { kind: NotFound, error: \"cannot write " + missing +
                           ": No such file or directory (os error 2)\" }\n");

    // The file's last complete version stays when a run ends on an output error.
    const std::string previous = dir.path("report.jsonl");
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the program starts.
    std::ofstream(previous) << "previous report\n";
    ProgramLaunch launch = fixture_launch({"--exact", "passes"}, {{"TAVU_TEST_JSON_FILE", previous}});
    launch.close_stdout = true;
    EXPECT_EQ(run_program(launch).exit_code(), 101);
    // The earlier report survives only if the new one does not overwrite it in place while the run
    // is still going.
    EXPECT_EQ(TempDirectory::contents(previous), "previous report\n");
    // Covers both runs: neither has left a partial file, and the first has not created the
    // `missing` directory.
    EXPECT_EQ(directory_entries(dir.path("")), (std::vector<std::string>{"report.jsonl"}));
}

}  // namespace
}  // namespace tavu::test::testing
