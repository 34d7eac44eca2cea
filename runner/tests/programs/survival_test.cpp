// Runs that survive their tests (survival_suite): a test that ends its process costs that test alone in
// a supervised run, a test past its time limit fails (and, supervised, the run goes on), a failed test
// runs again, and a run stopped by a signal writes complete reports first.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/tests/support/fixture_launch.hpp"
#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/output_masks.hpp"
#include "runner/tests/support/program_run.hpp"
#include "runner/tests/support/report_validation.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test::testing {
namespace {

// Six names on each side of the test under study. Their number is built into the checks below: 12
// passed and 13 cases when both lists run, 6 passed and 7 cases when only this one does. Adding or
// removing a name means changing those numbers and the golden files too.
const std::vector<std::string> BEFORE = {"a_before::t01", "a_before::t02", "a_before::t03",
                                         "a_before::t04", "a_before::t05", "a_before::t06"};
// These come after the studied test on the command line, so their passing shows that the run went
// on past it.
const std::vector<std::string> AFTER = {"c_after::t07", "c_after::t08", "c_after::t09",
                                        "c_after::t10", "c_after::t11", "c_after::t12"};

// Matches may overlap, because each search starts one character past the last hit: "aa" is counted
// twice in "aaa". This lets a piece that starts and ends with a newline match on two neighbouring
// lines that share one. An empty piece would count size + 1 times.
std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// The twelve ordinary tests and `middle`, exactly as the command line names them.
std::vector<std::string> around(const std::string& middle) {
    // The list opens with an option, so callers put their own options in front of it and nothing
    // but names follows.
    std::vector<std::string> names = {"--exact"};
    names.insert(names.end(), BEFORE.begin(), BEFORE.end());
    names.push_back(middle);
    names.insert(names.end(), AFTER.begin(), AFTER.end());
    return names;
}

// What a directory holds, sorted: report files and no temporary ones.
std::vector<std::string> files_in(const TempDirectory& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so only a sorted list can be compared with a literal
    // one. Comparing the entire list also catches a leftover temporary file.
    std::sort(names.begin(), names.end());
    return names;
}

// Appended to failed expectations, so that a failure in the launched program can be understood
// from this test's log.
std::string shown(const ProgramRun& run) { return "stdout:\n" + run.out + "\nstderr:\n" + run.err; }

// The test cases of a JUnit document by name, each with its element's text.
std::map<std::string, std::vector<std::string>> junit_cases(const std::string& document) {
    // A list for each name, not a single text, so that a test reported twice shows up as two
    // elements instead of one replacing the other.
    std::map<std::string, std::vector<std::string>> cases;
    for (std::size_t at = document.find("<testcase "); at != std::string::npos;
         at = document.find("<testcase ", at + 1)) {
        // The leading space keeps this from matching inside classname=", and 7 is the length of
        // the searched text. Both attributes must be present, since a failed search is not checked
        // for before the offset is added.
        const std::size_t name = document.find(" name=\"", at) + 7;
        const std::size_t self_closed = document.find("/>", at);
        const std::size_t opened = document.find('>', at);
        // An element without content ends at its own "/>", whose '>' lies one place later: "/>" at
        // 40 puts the first '>' at 41, so the element is self-closed. If the first '>' comes
        // before any "/>", the tag has content and runs to its closing tag. This relies on
        // attribute values holding no bare '>'.
        const std::size_t end = opened < self_closed ? document.find("</testcase>", at) : self_closed;
        const std::size_t class_name = document.find("classname=\"", at) + 11;
        // The two attributes are joined into the form used on the command line: classname b_ends
        // with name exits gives b_ends::exits, so the keys compare directly with the names in the
        // lists.
        const std::string full = document.substr(class_name, document.find('"', class_name) - class_name) +
                                 "::" + document.substr(name, document.find('"', name) - name);
        cases[full].push_back(document.substr(at, end - at));
    }
    return cases;
}

// The JSON results by name: each a list of its result lines.
std::map<std::string, std::vector<nlohmann::json>> json_results(const std::string& lines) {
    std::map<std::string, std::vector<nlohmann::json>> results;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        // A line that is not JSON, an empty one included, throws here and so fails the calling
        // test.
        const nlohmann::json event = nlohmann::json::parse(line);
        // Each line must have a type, but event and name are read only once the line is known to
        // be about a test, as other lines may lack them. Start lines are dropped, so a test that
        // was reported once has exactly one entry.
        if (event["type"] == "test" && event["event"] != "started") results[event["name"]].push_back(event);
    }
    return results;
}

// ---- A test that ends its process costs that test alone ----

struct EndRow {
    // Also part of the golden file's name and of the parameterized test's name, so it is limited
    // to letters, digits and underscores.
    const char* test;  // under b_ends::
    // Compared word for word after "test process ended with ".
    const char* end;   // how the worker ended, as the failure says
    // A sanitizer takes over this signal (or the stack overflow) with its own report and status.
    bool sanitizer_owns_signal;
};

// The exits row matters most: a process that leaves with status 0 in the middle of a test must
// still count as a failure. The overflows row expects signal 6, not 11, so a stack overflow has to
// arrive as an abort.
const EndRow END_ROWS[] = {
    {"segfaults", "signal: 11 (SIGSEGV)", true},
    {"aborts", "signal: 6 (SIGABRT)", false},
    {"exits", "exit status: 0", false},
    {"overflows", "signal: 6 (SIGABRT)", true},
};

// The values index FORMAT_NAMES, so both must keep the same order.
enum class Format { Pretty, Terse, Json, Junit };
constexpr const char* FORMAT_NAMES[] = {"pretty", "terse", "json", "junit"};

// The row points into END_ROWS, which lives as long as the program, so cases can be copied freely.
struct EndCase {
    const EndRow* row;
    int threads;
    Format format;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of EndCase.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.row->test << " with " << c.threads << " threads, " << FORMAT_NAMES[static_cast<int>(c.format)];
}

class SupervisedEnds : public ::testing::TestWithParam<EndCase> {};

// Runs the culprit among the twelve ordinary tests and looks at the outcome twice: in the JUnit
// file, asked for in every case, and in the console report of the chosen format. Both must tell
// the same story.
TEST_P(SupervisedEnds, CostTheTestThatEndedTheProcessAlone) {
    const EndCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Rows without the flag still run under a sanitizer. The skip comes before the launch, as the
    // expected ending would not hold.
    if (c.row->sanitizer_owns_signal) GTEST_SKIP() << "the sanitizer handles this signal with its own report";
#endif
    const std::string culprit = std::string("b_ends::") + c.row->test;
    const TempDirectory files;
    std::vector<std::string> args = {"--test-threads", std::to_string(c.threads)};
    // Pretty is requested by passing no format at all, which tests the default as well.
    if (c.format != Format::Pretty) {
        args.insert(args.end(), {"-Z", "unstable-options", "--format", FORMAT_NAMES[static_cast<int>(c.format)]});
    }
    const std::vector<std::string> names = around(culprit);
    args.insert(args.end(), names.begin(), names.end());
    const ProgramRun run = run_program(fixture_launch(
        args,
        {{"TAVU_TEST_SUPERVISE", "1"}, {"TAVU_TEST_UNSTABLE", "1"}, {"TAVU_TEST_JUNIT_FILE", files.path("junit.xml")}},
        TAVU_SURVIVAL_SUITE));
    // The run's status must be its own: for the exits row the worker ends with 0, yet the run has
    // to end with 101.
    EXPECT_TRUE(run.exited() && run.exit_code() == 101) << "wait status " << run.wait_status << "\n" << shown(run);
    // For the exits row this becomes "test process ended with exit status: 0". None of these
    // messages holds a character that XML or JSON must escape, so the same text can be searched
    // for in every format.
    const std::string message = "test process ended with " + std::string(c.row->end);
    // What the test wrote before its process died must not be lost with it.
    const std::string printed = culprit + " printed this\n";

    // The JUnit file: every test once, the culprit failed with its output and how its process ended.
    const std::string junit = read_file(files.path("junit.xml"));
    EXPECT_EQ(junit_document_problems(junit), "");
    const auto cases = junit_cases(junit);
    EXPECT_EQ(cases.size(), 13u) << junit;
    for (const auto& [name, elements] : cases) {
        ASSERT_EQ(elements.size(), 1u) << name << "\n" << junit;
        // One comparison checks both directions: the culprit has a failure element, and no
        // ordinary test has one.
        EXPECT_EQ(elements[0].find("<failure") != std::string::npos, name == culprit) << name << "\n" << junit;
    }
    // Fatal, because the lines below look the culprit up with at().
    ASSERT_EQ(cases.count(culprit), 1u) << junit;
    EXPECT_NE(cases.at(culprit)[0].find("<failure message=\"" + message), std::string::npos) << junit;
    EXPECT_NE(cases.at(culprit)[0].find(culprit + " printed this"), std::string::npos) << junit;

    std::vector<std::string> ordinary = BEFORE;
    ordinary.insert(ordinary.end(), AFTER.begin(), AFTER.end());
    switch (c.format) {
        case Format::Pretty:
            for (const std::string& name : ordinary) {
                // The newlines on both ends pin the match to a complete line, so a name quoted
                // elsewhere does not count.
                EXPECT_EQ(count_of(run.out, "\ntest " + name + " ... ok\n"), 1u) << name << "\n" << shown(run);
            }
            EXPECT_EQ(count_of(run.out, "test " + culprit + " ... FAILED\n"), 1u) << shown(run);
            // Header, captured output and note are searched for as one string, so their order and
            // the absence of anything between them are checked too.
            EXPECT_NE(run.out.find("---- " + culprit + " stdout ----\n" + printed + "note: " + message),
                      std::string::npos)
                << shown(run);
            EXPECT_NE(run.out.find("\ntest result: FAILED. 12 passed; 1 failed; 0 ignored; 0 measured; "),
                      std::string::npos)
                << shown(run);
            // One thread runs the tests in order: the whole report is known.
            if (c.threads == 1) {
                golden::expect_golden(std::string("survival/ends_") + c.row->test + ".txt", observed_run(run));
            }
            break;
        // Each pass is a single dot, so dots are counted only up to the failures section, where
        // messages could add more. Twelve dots stand for the twelve ordinary tests.
        case Format::Terse:
            // The short results, before the failures section.
            EXPECT_EQ(count_of(run.out.substr(0, run.out.find("\nfailures:")), "."), 12u) << shown(run);
            EXPECT_EQ(count_of(run.out, culprit + " --- FAILED\n"), 1u) << shown(run);
            EXPECT_NE(run.out.find("---- " + culprit + " stdout ----\n" + printed + "note: " + message),
                      std::string::npos)
                << shown(run);
            break;
        case Format::Json: {
            EXPECT_EQ(json_lines_problems(run.out), "");
            const auto results = json_results(run.out);
            EXPECT_EQ(results.size(), 13u) << run.out;
            for (const auto& [name, events] : results) {
                ASSERT_EQ(events.size(), 1u) << name << "\n" << run.out;
                EXPECT_EQ(events[0]["event"], name == culprit ? "failed" : "ok") << run.out;
            }
            ASSERT_EQ(results.count(culprit), 1u) << run.out;
            // Equality, not a search: JSON carries the message and the output in separate fields,
            // without the "note: " that the console formats put between them.
            EXPECT_EQ(results.at(culprit)[0]["message"], message) << run.out;
            EXPECT_EQ(results.at(culprit)[0]["stdout"], printed) << run.out;
            break;
        }
        // Here the console output is itself a JUnit document. The file was examined case by case
        // above, so this checks only validity, the number of cases and the failure message.
        case Format::Junit:
            EXPECT_EQ(junit_document_problems(run.out), "");
            EXPECT_EQ(junit_cases(run.out).size(), 13u) << run.out;
            EXPECT_NE(run.out.find("<failure message=\"" + message), std::string::npos) << run.out;
            break;
    }
}

// Four rows, two thread counts and four formats make 32 cases.
std::vector<EndCase> end_cases() {
    std::vector<EndCase> cases;
    // Must be a reference: the address of row is stored, and the address of a loop copy would
    // dangle.
    for (const EndRow& row : END_ROWS) {
        for (const int threads : {1, 2}) {
            for (const Format format : {Format::Pretty, Format::Terse, Format::Json, Format::Junit}) {
                cases.push_back(EndCase{&row, threads, format});
            }
        }
    }
    return cases;
}

// Gives names such as exits_2_threads_json, which have to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Suite, SupervisedEnds, ::testing::ValuesIn(end_cases()),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.row->test) + "_" + std::to_string(info.param.threads) +
                                    "_threads_" + FORMAT_NAMES[static_cast<int>(info.param.format)];
                         });

// ---- Time limits ----

// A test that hangs, with a limit of 2 s, among the ordinary ones on two threads, with both report files.
ProgramRun run_with_a_hang(bool supervised, const TempDirectory& files, const std::string& hanging = "b_hangs::forever",
                           std::map<std::string, std::optional<std::string>> env = {}) {
    // Inserting into a map keeps keys that are already there, so a caller's own value for one of
    // these variables wins over the default.
    env.insert({{"TAVU_TEST_TIMEOUT", "2"},
                {"TAVU_TEST_JUNIT_FILE", files.path("junit.xml")},
                {"TAVU_TEST_JSON_FILE", files.path("run.json")}});
    if (supervised) env.insert({"TAVU_TEST_SUPERVISE", "1"});
    // The hanging test holds one thread while the other can carry on with the ordinary tests.
    std::vector<std::string> args = {"--test-threads", "2"};
    const std::vector<std::string> names = around(hanging);
    args.insert(args.end(), names.begin(), names.end());
    return run_program(fixture_launch(args, env, TAVU_SURVIVAL_SUITE));
}

TEST(TimeLimit, SupervisedTheTestFailsAndTheRunGoesOn) {
    const TempDirectory files;
    const ProgramRun run = run_with_a_hang(true, files);
    EXPECT_TRUE(run.exited() && run.exit_code() == 101) << shown(run);
    EXPECT_NE(run.out.find("---- b_hangs::forever stdout ----\nb_hangs::forever printed this\n"
                           "note: test timed out after 2s\n"),
              std::string::npos)
        << shown(run);
    // All twelve others pass, so the time-out took nothing else with it.
    EXPECT_NE(run.out.find("\ntest result: FAILED. 12 passed; 1 failed; "), std::string::npos) << shown(run);
    const std::string junit = read_file(files.path("junit.xml"));
    EXPECT_EQ(junit_document_problems(junit), "");
    EXPECT_EQ(junit_cases(junit).size(), 13u) << junit;
    // The type attribute tells a time-out from other failures.
    EXPECT_NE(junit.find("<failure message=\"test timed out after 2s\" type=\"timeout\""), std::string::npos) << junit;
    EXPECT_EQ(json_lines_problems(read_file(files.path("run.json"))), "");
}

// Without supervision the time-out ends the run itself, so the number of passed tests is
// deliberately left open. What must hold is one summary, valid files and the time-out on record in
// both of them.
TEST(TimeLimit, UnsupervisedTheRunEndsWithEveryReportFileValid) {
    const TempDirectory files;
    const ProgramRun run = run_with_a_hang(false, files);
    EXPECT_TRUE(run.exited() && run.exit_code() == 101) << shown(run);
    EXPECT_NE(run.out.find("note: test timed out after 2s\n"), std::string::npos) << shown(run);
    EXPECT_EQ(count_of(run.out, "\ntest result: FAILED. "), 1u) << shown(run);
    const std::string junit = read_file(files.path("junit.xml"));
    EXPECT_EQ(junit_document_problems(junit), "");
    const auto cases = junit_cases(junit);
    ASSERT_EQ(cases.count("b_hangs::forever"), 1u) << junit;
    // Whatever was reported by then must appear once, not again when the run is cut short.
    for (const auto& [name, elements] : cases) EXPECT_EQ(elements.size(), 1u) << name;
    const std::string json = read_file(files.path("run.json"));
    EXPECT_EQ(json_lines_problems(json), "");
    EXPECT_EQ(json_results(json).at("b_hangs::forever")[0]["message"], "test timed out after 2s") << json;
    EXPECT_EQ(files_in(files), (std::vector<std::string>{"junit.xml", "run.json"}));
}

// The subreaper setting belongs to the whole test process and stays on after this test. It has to
// be made before the launch, so that it is in force when the worker ends.
TEST(TimeLimit, SupervisedTheProcessesOfTheTestEndWithIt) {
    // Orphans come to this process, so that waiting for the test's child is certain to see its end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const TempDirectory files;
    const ProgramRun run =
        run_with_a_hang(true, files, "b_hangs::in_a_child", {{"TAVU_SURVIVAL_CHILD_PID", files.path("child.pid")}});
    EXPECT_TRUE(run.exited() && run.exit_code() == 101) << shown(run);
    EXPECT_NE(run.out.find("note: test timed out after 2s\n"), std::string::npos) << shown(run);
    // The hanging test's child leaves its process id in this file; an empty or missing number
    // makes stol throw and fails the test.
    const pid_t child = static_cast<pid_t>(std::stol(read_file(files.path("child.pid"))));
    int status = 0;
    // Blocks until the child has ended if it was handed to this process. Otherwise it returns -1
    // at once, and the other branch applies.
    if (::waitpid(child, &status, 0) == child) {
        // It outlived the worker, and came here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
    } else {
        // The test's own wait had it before the worker ended.
        EXPECT_EQ(errno, ECHILD);
        // Signal 0 delivers nothing and only asks whether the process exists. It comes after the
        // errno check because this call sets errno too.
        EXPECT_NE(::kill(child, 0), 0);
    }
}

// ---- Retries ----

class Retries : public ::testing::TestWithParam<bool> {};

// Two retries allow three attempts. This test fails the first and passes the second, so exactly
// one flakyFailure is expected and the run succeeds.
TEST_P(Retries, AFlakyTestPassesAndIsMarked) {
    const bool supervised = GetParam();
    const TempDirectory files;
    std::map<std::string, std::optional<std::string>> env = {{"TAVU_TEST_RETRIES", "2"},
                                                             {"TAVU_SURVIVAL_STATE", files.path("state")},
                                                             {"TAVU_TEST_JUNIT_FILE", files.path("junit.xml")}};
    if (supervised) env["TAVU_TEST_SUPERVISE"] = "1";
    const ProgramRun run = run_program(
        fixture_launch({"--test-threads", "1", "--exact", "a_before::t01", "b_flaky::fails_once", "c_after::t12"}, env,
                       TAVU_SURVIVAL_SUITE));
    EXPECT_TRUE(run.exited() && run.exit_code() == 0) << shown(run);
    // Both parameters share one golden file, so a supervised run must print the same as an
    // unsupervised one.
    golden::expect_golden("survival/flaky.txt", observed_run(run));
    const std::string junit = read_file(files.path("junit.xml"));
    EXPECT_EQ(junit_document_problems(junit), "");
    const auto cases = junit_cases(junit);
    ASSERT_EQ(cases.count("b_flaky::fails_once"), 1u) << junit;
    const std::string& flaky = cases.at("b_flaky::fails_once")[0];
    EXPECT_EQ(count_of(flaky, "<flakyFailure "), 1u) << junit;
    EXPECT_NE(flaky.find("b_flaky::fails_once failed this time"), std::string::npos) << junit;
    // "<flakyFailure" does not contain "<failure", so the earlier failed attempt cannot trip this
    // check.
    EXPECT_EQ(flaky.find("<failure"), std::string::npos) << junit;
}

TEST_P(Retries, ATestThatNeverPassesFailsWithEveryAttempt) {
    const bool supervised = GetParam();
    const TempDirectory files;
    std::map<std::string, std::optional<std::string>> env = {{"TAVU_TEST_RETRIES", "2"},
                                                             {"TAVU_TEST_JUNIT_FILE", files.path("junit.xml")}};
    if (supervised) env["TAVU_TEST_SUPERVISE"] = "1";
    const ProgramRun run = run_program(fixture_launch(
        {"--test-threads", "2", "--exact", "a_before::t01", "b_flaky::always_fails"}, env, TAVU_SURVIVAL_SUITE));
    EXPECT_TRUE(run.exited() && run.exit_code() == 101) << shown(run);
    // Three attempts still give a single result line.
    EXPECT_EQ(count_of(run.out, "test b_flaky::always_fails ... FAILED\n"), 1u) << shown(run);
    const std::string junit = read_file(files.path("junit.xml"));
    EXPECT_EQ(junit_document_problems(junit), "");
    const auto cases = junit_cases(junit);
    ASSERT_EQ(cases.count("b_flaky::always_fails"), 1u) << junit;
    const std::string& failed = cases.at("b_flaky::always_fails")[0];
    // The first attempt is the failure and the two retries are rerunFailure elements: 1 + 2 = 3
    // attempts, all kept.
    EXPECT_EQ(count_of(failed, "<failure "), 1u) << junit;
    EXPECT_EQ(count_of(failed, "<rerunFailure "), 2u) << junit;
}

INSTANTIATE_TEST_SUITE_P(Runs, Retries, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "supervised" : "unsupervised");
});

// ---- Stopped runs ----

class StoppedRun : public ::testing::TestWithParam<bool> {};

TEST_P(StoppedRun, WritesCompleteReportsAndEndsByTheSignal) {
    const bool supervised = GetParam();
    const TempDirectory files;
    std::map<std::string, std::optional<std::string>> env = {{"TAVU_TEST_JUNIT_FILE", files.path("junit.xml")}};
    if (supervised) env["TAVU_TEST_SUPERVISE"] = "1";
    // On one thread the six ordinary tests are finished before the last one starts to hang, which
    // makes the counts below exact.
    std::vector<std::string> args = {"--test-threads", "1", "--exact"};
    args.insert(args.end(), BEFORE.begin(), BEFORE.end());
    args.push_back("b_hangs::forever");
    ProgramLaunch launch = fixture_launch(args, env, TAVU_SURVIVAL_SUITE);
    bool sent = false;
    launch.on_error_output = [&sent](pid_t pid, const std::string& err) {
        // Waits for the test to announce itself, since an earlier signal could arrive before it
        // has started. The flag becomes true only when kill succeeds, and then prevents a second
        // signal.
        if (!sent && err.find("b_hangs::forever is waiting\n") != std::string::npos) sent = ::kill(pid, SIGTERM) == 0;
    };
    const ProgramRun run = run_program(launch);
    // Fatal, as nothing below means anything if the run ended without being signalled.
    ASSERT_TRUE(sent) << shown(run);
    // The run must die of the signal itself and not turn it into an exit code, so that its parent
    // can see why it ended.
    EXPECT_TRUE(run.killed_by(SIGTERM)) << "wait status " << run.wait_status << "\n" << shown(run);
    const std::string junit = read_file(files.path("junit.xml"));
    EXPECT_EQ(junit_document_problems(junit), "");
    const auto cases = junit_cases(junit);
    // Six finished tests and the interrupted one.
    EXPECT_EQ(cases.size(), 7u) << junit;
    for (const std::string& name : BEFORE) EXPECT_EQ(cases.count(name), 1u) << name << "\n" << junit;
    ASSERT_EQ(cases.count("b_hangs::forever"), 1u) << junit;
    // An interrupted test is an error and not a failure in JUnit, while the console summary
    // checked at the end counts it as failed.
    EXPECT_NE(cases.at("b_hangs::forever")[0].find(
                  "<error message=\"the run was stopped by signal: 15 (SIGTERM) before this test finished\" "
                  "type=\"stopped\""),
              std::string::npos)
        << junit;
    EXPECT_NE(junit.find("errors=\"1\""), std::string::npos) << junit;
    // Only the finished report may remain, with no temporary file beside it.
    EXPECT_EQ(files_in(files), std::vector<std::string>{"junit.xml"});
    EXPECT_NE(run.out.find("\ntest result: FAILED. 6 passed; 1 failed; "), std::string::npos) << shown(run);
}

INSTANTIATE_TEST_SUITE_P(Runs, StoppedRun, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "supervised" : "unsupervised");
});

}  // namespace
}  // namespace tavu::test::testing
