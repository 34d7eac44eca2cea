// Stopping a run: SIGTERM (a CI job's cancel, a build system's time-out), SIGINT (Ctrl-C) and SIGHUP
// (a closed terminal) are caught while a run goes on, by a handler that only writes the signal's
// number to a pipe; a thread reading it finishes the run's reports before the process ends by the
// same signal.
#pragma once

#include <csignal>
#include <optional>

namespace tavu::test {

class StopSignals {
public:
    // Catches the three signals where they have their default action: one the process was started
    // ignoring (a background job's SIGINT, nohup's SIGHUP) stays ignored. Once at a time.
    StopSignals();
    // Gives the signals their earlier actions back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a stop signal arrived: one byte a signal, its number.
    int fd() const { return read_fd_; }
    // The first stop signal that arrived, taken from the pipe without waiting; nothing when none did.
    std::optional<int> take_arrived() const;

private:
    int read_fd_ = -1;
    struct sigaction previous_[3] = {};
    bool caught_[3] = {};
};

// Ends the process by `signal` as if no handler had caught it: the default action, unblocked.
[[noreturn]] void end_by_signal(int signal);

}  // namespace tavu::test
