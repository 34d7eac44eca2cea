#include <unistd.h>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "crates/tavu-runtime/tests/support/runner_launch.hpp"
#include "records/exit_status_text.hpp"
#include "runner/tests/support/fd_capture.hpp"
#include "runner/tests/support/scoped_env.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test {
namespace {

constexpr const char* DEFAULT_LINES =
    "K7Q5 runner stand-in: pretending to run the generated compute-and-exchange graph (no card is touched)\n"
    "K7Q5 runner stand-in: graph completed\n";

struct StandInRun {
    std::string end;  // exit status text, or the launch error
    std::string out;
    std::string err;
};

// Runs the built stand-in with exactly the given TAVU_STAND_IN_ variables set.
StandInRun run_stand_in(const std::vector<std::pair<std::string, std::string>>& settings) {
    ScopedEnv env;
    // Cleared first, so that a variable left in the shell that started the tests cannot change a
    // case that does not mention it.
    for (const char* name :
         {"TAVU_STAND_IN_OUTPUT", "TAVU_STAND_IN_SLEEP_MS", "TAVU_STAND_IN_EXIT_CODE", "TAVU_STAND_IN_SIGNAL"}) {
        env.unset(name);
    }
    for (const auto& [name, value] : settings) env.set(name, value);

    StandInRun run;
    // The child inherits descriptors 1 and 2, so the capture works on descriptors rather than on
    // C++ streams. The stderr capture is nested inside the stdout one, so a single launch fills
    // both texts.
    run.out = bytes_written_to_fd(STDOUT_FILENO, [&] {
        run.err = bytes_written_to_fd(STDERR_FILENO, [&] {
            const Result<int, IoError> status = launch_and_wait(TAVU_STAND_IN_PATH);
            // A launch error lands in the same field as an exit status, so a program that could
            // not start shows up as a mismatch in `end` with its reason.
            run.end = status ? exit_status_text(*status) : "launch error: " + io_error_text(status.error());
        });
    });
    return run;
}

// The three checks do not stop at the first failure, so a wrong ending is reported together with
// the output that may explain it.
void expect_run(const StandInRun& run, const StandInRun& expected) {
    EXPECT_EQ(run.end, expected.end);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, expected.err);
}

TEST(StandIn, ByDefaultPretendsToRunTheGraphAndSucceeds) {
    expect_run(run_stand_in({}), {"exit status: 0", DEFAULT_LINES, ""});
}

TEST(StandIn, EndsTheWayItsEnvironmentAsks) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        StandInRun expected;
    };
    const Case cases[] = {
        {{{"TAVU_STAND_IN_EXIT_CODE", "3"}}, {"exit status: 3", DEFAULT_LINES, ""}},
        {{{"TAVU_STAND_IN_EXIT_CODE", "255"}}, {"exit status: 255", DEFAULT_LINES, ""}},
        {{{"TAVU_STAND_IN_SIGNAL", "9"}}, {"signal: 9 (SIGKILL)", DEFAULT_LINES, ""}},
        {{{"TAVU_STAND_IN_SIGNAL", "34"}}, {"signal: 34", DEFAULT_LINES, ""}},
        {{{"TAVU_STAND_IN_OUTPUT", "graph step 1 of 1"}}, {"exit status: 0", "graph step 1 of 1\n", ""}},
        {{{"TAVU_STAND_IN_OUTPUT", ""}}, {"exit status: 0", "", ""}},
        // What it printed is out before it dies.
        {{{"TAVU_STAND_IN_OUTPUT", "last words"}, {"TAVU_STAND_IN_SIGNAL", "15"}},
         {"signal: 15 (SIGTERM)", "last words\n", ""}},
        // A signal whose default action is to ignore it leaves the exit code in charge.
        {{{"TAVU_STAND_IN_SIGNAL", "17"}, {"TAVU_STAND_IN_EXIT_CODE", "4"}}, {"exit status: 4", DEFAULT_LINES, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.end + " / " + c.expected.out);
        expect_run(run_stand_in(c.settings), c.expected);
    }
}

TEST(StandIn, RefusesValuesItCannotHonourBeforeDoingAnything) {
    struct Case {
        std::pair<std::string, std::string> setting;
        std::string err;
    };
    // An exit status keeps only the low 8 bits, so 256 would reach the parent as 0, a success.
    // Signal 19 is SIGSTOP on common Linux platforms: it would stop the child without ending it,
    // and launch_and_wait() would keep waiting.
    const Case cases[] = {
        {{"TAVU_STAND_IN_EXIT_CODE", "256"},
         "K7Q5 runner stand-in: TAVU_STAND_IN_EXIT_CODE must be a code from 0 to 255, not \"256\"\n"},
        {{"TAVU_STAND_IN_EXIT_CODE", "3x"},
         "K7Q5 runner stand-in: TAVU_STAND_IN_EXIT_CODE must be a code from 0 to 255, not \"3x\"\n"},
        {{"TAVU_STAND_IN_SIGNAL", "0"},
         "K7Q5 runner stand-in: TAVU_STAND_IN_SIGNAL must be a signal number from 1 to 64, not \"0\"\n"},
        {{"TAVU_STAND_IN_SIGNAL", "19"},
         "K7Q5 runner stand-in: TAVU_STAND_IN_SIGNAL must be a signal that does not stop the process, not \"19\"\n"},
        {{"TAVU_STAND_IN_SLEEP_MS", "-5"},
         "K7Q5 runner stand-in: TAVU_STAND_IN_SLEEP_MS must be milliseconds from 0 to 86400000, not \"-5\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.first + "=" + c.setting.second);
        // The empty stdout shows that the value was refused before the usual lines were printed.
        expect_run(run_stand_in({c.setting}), {"exit status: 2", "", c.err});
    }
}

TEST(StandIn, SleepsAtLeastAsLongAsAsked) {
    // Taken before the launch, so the measured time includes starting the process. Only the lower
    // bound is checked, as a busy machine may take much longer than 50 ms.
    const auto start = std::chrono::steady_clock::now();
    expect_run(run_stand_in({{"TAVU_STAND_IN_SLEEP_MS", "50"}}), {"exit status: 0", DEFAULT_LINES, ""});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

// The build replaces only files that carry this marker, so every stand-in must carry it.
TEST(StandIn, CarriesTheMarkerThatLetsTheBuildReplaceIt) {
    EXPECT_NE(read_file(TAVU_STAND_IN_PATH).find("TAVU_K7Q5_RUNNER_STAND_IN_MARKER"), std::string::npos);
}

}  // namespace
}  // namespace tavu::test
