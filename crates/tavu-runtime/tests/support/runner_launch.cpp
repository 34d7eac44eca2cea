#include "crates/tavu-runtime/tests/support/runner_launch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

extern char** environ;

namespace tavu::test {
namespace {

// The runner being waited for (0 when none) and the interrupting signal passed on to it. One runner
// runs at a time: the suite has one test.
std::atomic<pid_t> running_child{0};
std::atomic<int> passed_on_signal{0};

// SIGINT and SIGTERM (a terminal's Ctrl-C, a CI cancel or timeout) reach the runner first, so it
// can let go of the card; once the runner has ended, the suite takes the signal as it would have
// (by default it ends by it; a test runner that writes its reports first has it then).
constexpr int PASSED_ON[] = {SIGINT, SIGTERM};
// The actions the signals had before: static, as the handler reads them.
struct sigaction previous_actions[std::size(PASSED_ON)];

std::size_t slot_of(int signal) { return signal == PASSED_ON[0] ? 0 : 1; }

// The signal as the suite would have taken it without us.
void take_as_before(int signal) {
    ::sigaction(signal, &previous_actions[slot_of(signal)], nullptr);
    ::raise(signal);
}

void pass_on(int signal) {
    const int saved_errno = errno;
    const pid_t child = running_child.load();
    if (child > 0) {
        passed_on_signal.store(signal);
        ::kill(child, signal);
    } else {
        // Between two runners.
        take_as_before(signal);
    }
    errno = saved_errno;
}

// Passes SIGINT and SIGTERM on to the runner while it runs, where they would otherwise reach the
// suite alone (a process that ignores them, as a shell's background job does SIGINT, keeps doing so).
class SignalsPassedOn {
public:
    SignalsPassedOn() {
        struct sigaction action {};
        action.sa_handler = &pass_on;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(PASSED_ON); ++i) {
            struct sigaction previous {};
            if (sigaction(PASSED_ON[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
            if (sigaction(PASSED_ON[i], &action, &previous_actions[i]) == 0) installed_[i] = true;
        }
    }
    ~SignalsPassedOn() { restore(); }
    SignalsPassedOn(const SignalsPassedOn&) = delete;
    SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

    void restore() {
        for (std::size_t i = 0; i < std::size(PASSED_ON); ++i) {
            if (installed_[i]) sigaction(PASSED_ON[i], &previous_actions[i], nullptr);
            installed_[i] = false;
        }
    }

private:
    bool installed_[std::size(PASSED_ON)] = {};
};

// In the child between fork and exec: async-signal-safe calls only. The child dies with the suite
// (SIGKILL: a suite that is gone can no longer ask nicely), starts with a clean signal state (the
// suite ignores the broken-pipe signal, and a worker thread may have signals blocked), and reports
// a failed exec through `error_fd`.
[[noreturn]] void become_runner(const char* path, pid_t suite, int error_fd) {
    int error = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        error = errno;
    } else if (::getppid() != suite) {
        ::_exit(127);  // the suite ended before the request took hold
    } else {
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t unblocked;
        sigemptyset(&unblocked);
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        char* const argv[] = {const_cast<char*>(path), nullptr};
        ::execve(path, argv, environ);
        error = errno;
    }
    while (::write(error_fd, &error, sizeof error) == -1 && errno == EINTR) {
    }
    ::_exit(127);
}

// The exec's error number from the child, or 0 once the exec closed the pipe.
int exec_error(int read_fd) {
    int error = 0;
    ssize_t n = 0;
    while ((n = ::read(read_fd, &error, sizeof error)) == -1 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

Result<int, IoError> wait_for(pid_t child) {
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) == -1) {
        if (errno != EINTR) return Err{IoError::from_errno(errno)};
    }
    return wait_status;
}

}  // namespace

Result<int, IoError> launch_and_wait(const char* path) {
    int exec_pipe[2];
    if (::pipe2(exec_pipe, O_CLOEXEC) != 0) return Err{IoError::from_errno(errno)};
    SignalsPassedOn signals;
    const pid_t suite = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) become_runner(path, suite, exec_pipe[1]);
    const int fork_error = errno;
    ::close(exec_pipe[1]);
    if (child < 0) {
        ::close(exec_pipe[0]);
        return Err{IoError::from_errno(fork_error)};
    }
    running_child.store(child);
    const int error = exec_error(exec_pipe[0]);
    ::close(exec_pipe[0]);

    Result<int, IoError> status = wait_for(child);
    running_child.store(0);
    if (error != 0) return Err{IoError::from_errno(error)};
    if (const int signal = passed_on_signal.exchange(0)) {
        // The runner has had its signal and ended: now the suite takes it.
        signals.restore();
        ::raise(signal);
    }
    return status;
}

}  // namespace tavu::test
