// hardware_e2e itself, run as a process: whole outputs and exit statuses against golden texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/output_masks.hpp"
#include "runner/tests/support/program_run.hpp"
#include "runner/tests/support/report_validation.hpp"
#include "runner/tests/support/run_environment.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test::testing {
namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// The last two fields have defaults, so most rows give only the golden file, the arguments and the
// environment.
struct Scenario {
    const char* golden;  // file under crates/tavu-runtime/tests/checks/golden/
    std::vector<std::string> args;
    Env env;
    // Applies to standard output only; the golden file is compared whatever the stream is.
    ReportStream stream = ReportStream::Text;  // what its readers check standard output as
    const char* program = TAVU_HARDWARE_E2E;
};

// The caller's environment must not steer these runs, nor the stand-in; two threads whatever the
// machine has.
ProgramLaunch launch_for(const char* program, std::vector<std::string> args, Env env) {
    // `env` is moved in first, so the loop below sees what the scenario itself has set.
    ProgramLaunch launch{program, std::move(args), "hardware_e2e", std::move(env)};
    for (const char* name :
         {"TAVU_STAND_IN_OUTPUT", "TAVU_STAND_IN_SLEEP_MS", "TAVU_STAND_IN_EXIT_CODE", "TAVU_STAND_IN_SIGNAL"}) {
        // try_emplace leaves a scenario's own value alone: with FAILING_RUNNER the exit code stays
        // "1", and only the other three names get an entry without a value.
        launch.env.try_emplace(name, std::nullopt);
    }
    return with_run_variables_cleared(std::move(launch));
}

// The K7Q5 runner is a child process with our standard output: its lines land between the report's
// bytes (right after the JUnit declaration, which ends without a line feed), and a reader of the
// report has to pass over them.
std::string without_stand_in_lines(std::string out) {
    constexpr std::string_view PREFIX = "K7Q5 runner stand-in: ";
    for (std::size_t at; (at = out.find(PREFIX)) != std::string::npos;) {
        const std::size_t end = out.find('\n', at);
        // The `+ 1` takes the line feed too. A last line without one is cut to the end of the
        // text.
        out.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    return out;
}

// Test names and failure messages show the golden file, not the record's bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.golden; }

class HardwareE2eOutput : public ::testing::TestWithParam<Scenario> {};

TEST_P(HardwareE2eOutput, MatchesGolden) {
    const Scenario& s = GetParam();
    const ProgramRun run = run_program(launch_for(s.program, s.args, s.env));
    golden::expect_project_golden(std::string("crates/tavu-runtime/tests/checks/golden/") + s.golden,
                                  observed_run(run));
    EXPECT_EQ(report_stream_problems(s.stream, without_stand_in_lines(run.out)), "");
}

// The JSON and JUnit rows need this variable as well as the `-Z unstable-options` arguments;
// junit_refused_without_gate.txt passes the arguments without the variable.
const Env UNSTABLE{{"TAVU_TEST_UNSTABLE", "1"}};
constexpr ReportStream JSON = ReportStream::JsonLines;
constexpr ReportStream JUNIT = ReportStream::JunitDocument;
const Env FAILING_RUNNER{{"TAVU_STAND_IN_EXIT_CODE", "1"}};
// A scenario takes a single Env, so the failing runner and the unstable gate are written out
// together here.
const Env FAILING_RUNNER_UNSTABLE{{"TAVU_STAND_IN_EXIT_CODE", "1"}, {"TAVU_TEST_UNSTABLE", "1"}};

// The format options go in front of the scenario's own: `--list` becomes `-Z unstable-options
// --format json --list`. `args` is a copy, so the caller's list does not change.
std::vector<std::string> with_json(std::vector<std::string> args) {
    args.insert(args.begin(), {"-Z", "unstable-options", "--format", "json"});
    return args;
}
std::vector<std::string> with_junit(std::vector<std::string> args) {
    args.insert(args.begin(), {"-Z", "unstable-options", "--format", "junit"});
    return args;
}

// Each row is one run and one golden file. A row that names no stream is checked as text, which
// includes the refused formats and junit_list.txt, although that one asks for JUnit.
// runner_missing.txt is the one row that starts another program, so it has to spell out the stream
// before it.
INSTANTIATE_TEST_SUITE_P(
    Runs, HardwareE2eOutput,
    ::testing::Values(
        Scenario{"default_run.txt", {}, {}}, Scenario{"serial_default_run.txt", {"--test-threads", "1"}, {}},
        // The option wins without the variable being read at all (a malformed value must not matter).
        Scenario{"threads_option_over_malformed_variable.txt", {"--test-threads", "2"}, {{"TAVU_TEST_THREADS", "0"}}},
        Scenario{"list.txt", {"--list"}, {}}, Scenario{"list_ignored.txt", {"--list", "--ignored"}, {}},
        Scenario{"ignored_runner_succeeds.txt", {"--ignored"}, {}},
        Scenario{"ignored_runner_fails.txt", {"--ignored"}, FAILING_RUNNER},
        Scenario{"include_ignored_runner_exits_3.txt", {"--include-ignored"}, {{"TAVU_STAND_IN_EXIT_CODE", "3"}}},
        Scenario{"ignored_runner_killed.txt", {"--ignored"}, {{"TAVU_STAND_IN_SIGNAL", "9"}}},
        Scenario{"serial_runner_output_inline.txt", {"--ignored", "--test-threads", "1"}, {}},
        Scenario{"runner_missing.txt", {"--ignored"}, {}, ReportStream::Text, TAVU_HARDWARE_E2E_MISSING_RUNNER},
        Scenario{"filter_selects_nothing.txt", {"no_such_test"}, {}},
        Scenario{"skip_drops_it.txt", {"--skip", "graph"}, {}}, Scenario{"unrecognized_option.txt", {"--bogus"}, {}},
        Scenario{"logfile_missing_directory.txt", {"--logfile", "/nonexistent-dir/log.txt"}, {}},
        Scenario{"help.txt", {"--help"}, {}}, Scenario{"terse_default_run.txt", {"-q"}, {}},
        Scenario{"terse_ignored_runner_fails.txt", {"-q", "--ignored"}, FAILING_RUNNER},
        Scenario{"terse_list.txt", {"-q", "--list"}, {}}, Scenario{"json_refused.txt", {"--format", "json"}, {}},
        Scenario{"junit_refused_without_gate.txt", {"-Z", "unstable-options", "--format", "junit"}, {}},
        Scenario{"json_default_run.txt", with_json({}), UNSTABLE, JSON},
        Scenario{"json_ignored_runner_succeeds.txt", with_json({"--ignored"}), UNSTABLE, JSON},
        Scenario{"json_ignored_runner_succeeds_show_output.txt", with_json({"--ignored", "--show-output"}), UNSTABLE,
                 JSON},
        Scenario{"json_ignored_runner_fails.txt", with_json({"--ignored"}), FAILING_RUNNER_UNSTABLE, JSON},
        Scenario{"json_list.txt", with_json({"--list"}), UNSTABLE, JSON},
        Scenario{"junit_default_run.txt", with_junit({}), UNSTABLE, JUNIT},
        Scenario{"junit_ignored_runner_succeeds.txt", with_junit({"--ignored"}), UNSTABLE, JUNIT},
        Scenario{"junit_ignored_runner_fails.txt", with_junit({"--ignored"}), FAILING_RUNNER_UNSTABLE, JUNIT},
        Scenario{"junit_show_output.txt", with_junit({"--ignored", "--show-output"}), UNSTABLE, JUNIT},
        Scenario{"junit_list.txt", with_junit({"--list"}), UNSTABLE}),
    [](const ::testing::TestParamInfo<Scenario>& info) {
        // The test is named after the golden file up to its first dot: default_run.txt gives
        // default_run. Golden names must therefore be unique and, before that dot, hold only
        // letters, digits and underscores.
        std::string name = info.param.golden;
        return name.substr(0, name.find('.'));
    });

TEST(HardwareE2eLogFile, HoldsOneLinePerFinishedTest) {
    const TempDirectory dir;
    const std::string path = dir.path("log.txt");
    // The child inherits the creation mask, so it is fixed here to make the file mode below the
    // same on every machine: 0666 without 022 is 0644. The mask belongs to the whole process and
    // is put back right after the run, before any check can leave the test.
    const mode_t old_mask = umask(022);
    const ProgramRun run = run_program(launch_for(TAVU_HARDWARE_E2E, {"--logfile", path}, {}));
    umask(old_mask);
    EXPECT_EQ(run.exit_code(), 0);
    // The warning has no line feed after it, and the comparison is exact.
    EXPECT_EQ(run.err, "warning: `--logfile` is deprecated");
    // For an ignored test, the reason stands between the outcome and the name.
    EXPECT_EQ(
        read_file(path),
        "ignored: requires exclusive access to a physical K7Q5 generated_compute_exchange_graph_runs_end_to_end\n");
    struct stat st {};
    // ASSERT, because `st` holds no file mode to check if stat fails.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);  // 0666 before the creation mask

    // A listing logs the kind word and the name, and truncates what was there.
    const ProgramRun listing = run_program(launch_for(TAVU_HARDWARE_E2E, {"--list", "--logfile", path}, {}));
    EXPECT_EQ(listing.exit_code(), 0);
    // The file still held the first run's line when this run began, so equality with this one line
    // shows that nothing was appended.
    EXPECT_EQ(read_file(path), "test generated_compute_exchange_graph_runs_end_to_end\n");
}

// With standard output closed the report cannot be written, and the run must say so on standard
// error and end with 101. The message speaks of listing tests although `--list` is not given.
TEST(HardwareE2eClosedOutput, EndsWithBrokenPipeErrorLine) {
    ProgramLaunch launch = launch_for(TAVU_HARDWARE_E2E, {}, {});
    launch.close_stdout = true;
    const ProgramRun run = run_program(launch);
    EXPECT_EQ(run.exit_code(), 101);
    EXPECT_EQ(run.err,
              "error: io error when listing tests: Os { code: 32, kind: BrokenPipe, message: \"Broken pipe\" }\n");
}

// The byte 0xff occurs nowhere in valid UTF-8. Standard output must stay empty, so the argument is
// refused before any report begins. The panic text is masked before it is compared, as parts of it
// vary between runs.
TEST(HardwareE2eArguments, InvalidUtf8IsAMainThreadPanic) {
    const ProgramRun run = run_program(launch_for(TAVU_HARDWARE_E2E, {"\xff"}, {}));
    EXPECT_EQ(run.exit_code(), 101);
    EXPECT_EQ(run.out, "");
    golden::expect_project_golden("crates/tavu-runtime/tests/checks/golden/invalid_utf8_argument.txt",
                                  mask_variable_parts(run.err));
}

}  // namespace
}  // namespace tavu::test::testing
