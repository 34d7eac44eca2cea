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
// can let go of the card; the suite ends by the same signal once the runner has ended.
constexpr int PASSED_ON[] = {SIGINT, SIGTERM};

void pass_on(int signal) {
    const int saved_errno = errno;
    const pid_t child = running_child.load();
    if (child > 0) {
        passed_on_signal.store(signal);
        ::kill(child, signal);
    } else {
        // Between two runners: end as the signal would have.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    errno = saved_errno;
}

// Passes SIGINT and SIGTERM on to the runner while it runs, where they would otherwise end the
// suite alone (a process that ignores them, as a shell's background job does SIGINT, keeps doing so).
class SignalsPassedOn {
public:
    SignalsPassedOn() {
        struct sigaction action {};
        action.sa_handler = &pass_on;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(PASSED_ON); ++i) {
            struct sigaction previous {};
            if (sigaction(PASSED_ON[i], nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) continue;
            if (sigaction(PASSED_ON[i], &action, &previous_[i]) == 0) installed_[i] = true;
        }
    }
    ~SignalsPassedOn() {
        for (std::size_t i = 0; i < std::size(PASSED_ON); ++i) {
            if (installed_[i]) sigaction(PASSED_ON[i], &previous_[i], nullptr);
        }
    }
    SignalsPassedOn(const SignalsPassedOn&) = delete;
    SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

private:
    struct sigaction previous_[std::size(PASSED_ON)]{};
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
    const SignalsPassedOn signals;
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
        // The runner has had its signal and ended: now the suite ends by it too.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    return status;
}

}  // namespace tavu::test
