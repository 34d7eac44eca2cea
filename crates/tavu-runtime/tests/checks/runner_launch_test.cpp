/*
 * Checks what launch_and_wait reports by starting small sh scripts from a temporary directory. A
 * child that ran gives its raw wait status, and one that could not be started gives an I/O error;
 * launch_text turns either into one string that most tests compare. Several tests first change
 * state of the process or thread, such as its descriptors, working directory or signal handling,
 * to see what reaches the child. They put it back once the launch has returned.
 */
#include "crates/tavu-runtime/tests/support/runner_launch.hpp"

#include <pthread.h>
#include <unistd.h>
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "records/exit_status_text.hpp"
#include "runner/tests/support/fd_capture.hpp"
#include "runner/tests/support/scoped_env.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test {
namespace {

// How a child ended, in the words of the failure message.
std::string launch_text(const std::string& path) {
    // The error branch has its own prefix, so a failed launch cannot pass for a child's exit.
    const Result<int, IoError> status = launch_and_wait(path.c_str());
    if (!status) return "launch error: " + io_error_text(status.error());
    return exit_status_text(*status);
}

struct ChildCase {
    const char* script;
    const char* text;
};

// On Linux the raw status keeps the exit code in the second byte and the signal in the low bits:
// `exit 3` is 768, a kill by signal 9 is 9. A core dump would add 128, turning 11 into 139.
TEST(LaunchAndWait, GivesTheRawWaitStatusOfHowTheChildEnded) {
    const ChildCase cases[] = {
        {"exit 0", "exit status: 0"},
        {"exit 3", "exit status: 3"},
        {"kill -9 $$", "signal: 9 (SIGKILL)"},
        // No core file, so the core-dump flag is reliably clear whatever the machine's core settings.
        {"ulimit -c 0; kill -11 $$", "signal: 11 (SIGSEGV)"},
        {"kill -34 $$", "signal: 34"},
    };
    TempDirectory dir;
    for (const ChildCase& c : cases) {
        // All cases reuse the file name "child"; the earlier child has been waited for by the time
        // the script is written again.
        EXPECT_EQ(launch_text(dir.script("child", c.script)), c.text) << c.script;
    }
}

TEST(LaunchAndWait, ExitZeroIsTheWaitStatusZero) {
    TempDirectory dir;
    const Result<int, IoError> status = launch_and_wait(dir.script("ok", "exit 0").c_str());
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
}

TEST(LaunchAndWait, MissingProgramIsNotFound) {
    TempDirectory dir;
    // Only the path is built, and no such file is created in the new directory.
    const std::string missing = (dir.path() / "tavu-hardware-e2e").string();
    EXPECT_EQ(launch_text(missing),
              "launch error: Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");
}

TEST(LaunchAndWait, ProgramWithoutExecutePermissionIsPermissionDenied) {
    TempDirectory dir;
    EXPECT_EQ(launch_text(dir.script("not-executable", "exit 0", 0644)),
              "launch error: Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }");
}

TEST(LaunchAndWait, ChildWritesStraightToTheInheritedDescriptors) {
    TempDirectory dir;
    const std::string path = dir.script("talker", "echo 'graph on stdout'; echo 'graph on stderr' >&2");
    std::string err;
    // The captures are nested so that one launch fills both; `err` is set inside the outer action,
    // before `out` is returned.
    const std::string out = bytes_written_to_fd(STDOUT_FILENO, [&] {
        err = bytes_written_to_fd(STDERR_FILENO, [&] { EXPECT_EQ(launch_text(path), "exit status: 0"); });
    });
    EXPECT_EQ(out, "graph on stdout\n");
    EXPECT_EQ(err, "graph on stderr\n");
}

TEST(LaunchAndWait, ChildSharesEnvironmentAndWorkingDirectoryAndGetsNoArguments) {
    TempDirectory dir;
    // Each check has its own exit code, so a failure tells which one broke: 10 for arguments, 11
    // for the environment, 12 for the directory. `pwd -P` prints the path with symbolic links
    // resolved.
    const std::string path = dir.script("probe",
                                        "[ $# -eq 0 ] || exit 10\n"
                                        "[ \"$TAVU_LAUNCH_PROBE\" = inherited ] || exit 11\n"
                                        "[ \"$(pwd -P)\" = '" +
                                            dir.path().string() +
                                            "' ] || exit 12\n"
                                            "exit 0");
    ScopedEnv probe;
    probe.set("TAVU_LAUNCH_PROBE", "inherited");
    // The working directory is shared by the whole process, so it is restored before the result is
    // checked.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string text = launch_text(path);
    std::filesystem::current_path(before);
    EXPECT_EQ(text, "exit status: 0");
}

// The suite ignores the broken-pipe signal; the child must not inherit that.
TEST(LaunchAndWait, BrokenPipeSignalIsAtItsDefaultInTheChild) {
    TempDirectory dir;
    // `exit 7` is reached only if the signal does not end the shell, so an inherited ignore would
    // show as "exit status: 7".
    const std::string path = dir.script("pipe", "kill -13 $$; exit 7");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    sigaction(SIGPIPE, &ignore, &old);
    const std::string text = launch_text(path);
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_EQ(text, "signal: 13 (SIGPIPE)");
}

// A worker thread's blocked signals are its own business, not the child's.
TEST(LaunchAndWait, ChildStartsWithNoSignalBlocked) {
    TempDirectory dir;
    // Were SIGTERM still blocked in the child, it would stay pending and the script would go on to
    // `exit 7`.
    const std::string path = dir.script("term", "kill -15 $$; exit 7");
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t old;
    // The mask belongs to the calling thread, so the launch has to be made from this same thread.
    pthread_sigmask(SIG_BLOCK, &term, &old);
    const std::string text = launch_text(path);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(text, "signal: 15 (SIGTERM)");
}

// Does nothing, but has to exist: an ignored signal would not interrupt the wait.
void note_signal(int) {}

// A signal that interrupts the wait (no automatic restart) must not lose the child.
TEST(LaunchAndWait, WaitSurvivesAnInterruptingSignal) {
    TempDirectory dir;
    // The child signals its parent, then sleeps so that it is still running when the wait is
    // interrupted. Its own status 5 must come back, not an error from the interrupted call.
    const std::string path = dir.script("interrupter", "kill -USR1 $PPID; sleep 0.1; exit 5");
    struct sigaction interrupting {};
    interrupting.sa_handler = note_signal;
    sigemptyset(&interrupting.sa_mask);
    interrupting.sa_flags = 0;
    struct sigaction old {};
    sigaction(SIGUSR1, &interrupting, &old);
    const std::string text = launch_text(path);
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(text, "exit status: 5");
}

}  // namespace
}  // namespace tavu::test
