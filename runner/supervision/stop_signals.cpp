#include "supervision/stop_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "failure/process_exit.hpp"

namespace tavu::test {
namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// The write end for the handler: a plain integer in static storage, as a handler may only read such.
std::atomic<int> stop_write_fd{-1};

void on_stop_signal(int signal) {
    const int saved_errno = errno;
    const int fd = stop_write_fd.load();
    // A full pipe already holds a stop: losing this one changes nothing.
    if (fd >= 0) {
        const char number = static_cast<char>(signal);
        (void)!::write(fd, &number, 1);
    }
    errno = saved_errno;
}

}  // namespace

StopSignals::StopSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // without a pipe the signals keep their actions
    read_fd_ = fds[0];
    stop_write_fd.store(fds[1]);
    struct sigaction action {};
    action.sa_handler = &on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls of the tests carry on as if nothing happened.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
        struct sigaction current {};
        if (::sigaction(STOP_SIGNALS[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        caught_[i] = ::sigaction(STOP_SIGNALS[i], &action, &previous_[i]) == 0;
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
        if (caught_[i]) ::sigaction(STOP_SIGNALS[i], &previous_[i], nullptr);
    }
    if (read_fd_ < 0) return;
    ::close(stop_write_fd.exchange(-1));
    ::close(read_fd_);
}

std::optional<int> StopSignals::take_arrived() const {
    char number = 0;
    if (read_fd_ < 0 || ::read(read_fd_, &number, 1) != 1) return std::nullopt;
    return static_cast<int>(number);
}

void end_by_signal(int signal) {
    flush_standard_streams();
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Not reached for the stop signals, whose default action ends the process.
    exit_process(EXIT_FAILURE_STATUS);
}

}  // namespace tavu::test
