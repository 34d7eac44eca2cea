// The HTML report and the trace file beside the console report: asked for by their variables, they
// change nothing the run prints, and appear complete or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "report/html_page.hpp"
#include "runner/tests/support/fixture_launch.hpp"
#include "runner/tests/support/output_masks.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test::testing {
namespace {

std::vector<std::string> directory_entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ViewFiles, LeaveTheConsoleAsItIs) {
    // Serial runs, so that two runs report in the same order.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--test-threads", "1"}, std::vector<std::string>{"-q", "--test-threads", "1"},
          std::vector<std::string>{"--list"}}) {
        SCOPED_TRACE(args.front());
        TempDirectory dir;
        const ProgramRun plain = run_program(fixture_launch(args));
        const ProgramRun beside = run_program(fixture_launch(args, {{"TAVU_TEST_HTML_FILE", dir.path("report.html")},
                                                                    {"TAVU_TEST_TRACE_FILE", dir.path("trace.json")}}));
        EXPECT_EQ(observed_run(beside), observed_run(plain));
        if (args.front() == "--list") {
            // A listing runs nothing, so there is nothing to show.
            EXPECT_EQ(directory_entries(dir.path("")), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(directory_entries(dir.path("")), (std::vector<std::string>{"report.html", "trace.json"}));
        const std::string page = TempDirectory::contents(dir.path("report.html"));
        EXPECT_EQ(page.substr(0, html_page_before_data().size()), html_page_before_data());
        EXPECT_TRUE(page.ends_with(html_page_after_data()));
    }
}

TEST(ViewFiles, AFileThatCannotBeWrittenEndsTheRunAndLeavesNothingBehind) {
    for (const char* variable : {"TAVU_TEST_HTML_FILE", "TAVU_TEST_TRACE_FILE"}) {
        SCOPED_TRACE(variable);
        TempDirectory dir;
        const std::string missing = dir.path("missing/view");
        const ProgramRun run = run_program(fixture_launch({"--exact", "passes"}, {{variable, missing}}));
        EXPECT_EQ(run.exit_code(), 101);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error: io error when listing tests: Custom { kind: NotFound, error: \"cannot write " +
                               missing + ": No such file or directory (os error 2)\" }\n");
        EXPECT_EQ(directory_entries(dir.path("")), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tavu::test::testing
