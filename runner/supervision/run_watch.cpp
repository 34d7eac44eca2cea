/*
 * Runs a thread that sleeps until a stop signal, a wake-up byte or the nearest deadline, then
 * checks under the guard whether the run must end. The thread starts with the first test and
 * recomputes its deadline on each pass. Ending the run keeps the guard and calls the finish
 * callback; otherwise the guard is given back before the next sleep. The run's thread stops the
 * watcher through a flag set under the guard, followed by a byte in the pipe.
 */
#include "supervision/run_watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "records/clock_span.hpp"
#include "supervision/cut_short_texts.hpp"

namespace tavu::test {

RunWatch::RunWatch(RunGuard& guard, const StopSignals& signals, RunWatchSettings settings, Finish finish)
    : guard_(guard), signals_(signals), settings_(settings), finish_(std::move(finish)) {
    int fds[2];
    // Non-blocking ends matter: the watcher drains the pipe until a read fails, which would hang
    // on a blocking one.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read_ = fds[0];
        wake_write_ = fds[1];
    }
    // Nothing needs watching until a test runs: a run of ignored tests starts no thread for it.
    guard_.at_first_start([this] { thread_ = std::thread([this] { watch(); }); });
}

std::optional<int> RunWatch::stop() {
    // The destructor calls this again after an explicit stop; the flag keeps the pipe from being
    // closed twice.
    if (!stopped_) {
        stopped_ = true;
        guard_.take();
        // Set under the guard, where the watcher reads it, and before the byte is written, so the
        // woken watcher finds it true.
        quitting_ = true;
        guard_.give_back();
        (void)!::write(wake_write_, "q", 1);
        // Not joinable when no test ever started. Joining comes before the closes, so the watcher
        // cannot poll a closed descriptor, and before late_stop_signal_ is read below.
        if (thread_.joinable()) thread_.join();
        ::close(wake_read_);
        ::close(wake_write_);
    }
    // Also a signal still in the pipe, which the watcher never read.
    if (!late_stop_signal_) late_stop_signal_ = signals_.take_arrived();
    return late_stop_signal_;
}

std::optional<RunWatch::Clock::time_point> RunWatch::next_deadline() {
    std::optional<Clock::time_point> deadline;
    if (settings_.run_time_limit) deadline = started_ + as_chrono(*settings_.run_time_limit);
    if (!settings_.test_time_limit) return deadline;
    RunInProgress* run = guard_.take();
    if (run != nullptr) {
        if (const auto earliest = run->earliest_start()) {
            const Clock::time_point due = *earliest + as_chrono(*settings_.test_time_limit);
            // With a run limit of 60s and a test limit of 10s, a test started at 55s would be due
            // at 65s, so the run's 60s stands.
            if (!deadline || due < *deadline) deadline = due;
        } else {
            // Nothing to time until the next test starts.
            guard_.wake_at_next_start(wake_write_);
        }
    }
    guard_.give_back();
    return deadline;
}

std::optional<IoStatus> RunWatch::end_if_due(RunInProgress& run, std::optional<int> stop_signal) {
    // One reading serves the check and the callback below, so the test found due is also the one
    // reported as timed out.
    const Clock::time_point now = Clock::now();
    if (stop_signal) {
        const std::string message = stopped_message(*stop_signal);
        return run.end_run([&](const RunningTest&) { return CutShort{message, EndedBy::RunEnd}; });
    }
    if (settings_.run_time_limit && now >= started_ + as_chrono(*settings_.run_time_limit)) {
        const std::string message = run_time_limit_message(*settings_.run_time_limit);
        return run.end_run([&](const RunningTest&) { return CutShort{message, EndedBy::TimeLimit}; });
    }
    if (!settings_.test_time_limit) return std::nullopt;
    const auto earliest = run.earliest_start();
    const Clock::duration limit = as_chrono(*settings_.test_time_limit);
    if (!earliest || now < *earliest + limit) return std::nullopt;
    // A thread cannot be stopped: the run ends with the test that timed out.
    const std::string timed_out = timed_out_message(*settings_.test_time_limit);
    const std::string beside = ended_beside_time_out_message();
    // With a limit of 2s, a test running for 3s gets the time-out, and one running for 1s is
    // reported as ended beside it.
    return run.end_run([&](const RunningTest& test) {
        return now - test.started >= limit ? CutShort{timed_out, EndedBy::TimeLimit}
                                           : CutShort{beside, EndedBy::RunEnd};
    });
}

void RunWatch::watch() {
    while (true) {
        const std::optional<Clock::time_point> deadline = next_deadline();
        pollfd fds[2] = {{signals_.fd(), POLLIN, 0}, {wake_read_, POLLIN, 0}};
        timespec wait{};
        if (deadline) {
            // A deadline already past gives a zero wait; a negative one would make ppoll fail and
            // end the watcher.
            const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
            const auto whole = std::chrono::duration_cast<std::chrono::seconds>(left);
            wait.tv_sec = static_cast<std::time_t>(whole.count());
            wait.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - whole).count());
        }
        if (::ppoll(fds, 2, deadline ? &wait : nullptr, nullptr) < 0 && errno != EINTR) return;
        char drained[16];
        // Emptied before the next sleep, as a leftover byte would make ppoll return at once each
        // time.
        while (::read(wake_read_, drained, sizeof drained) > 0) {
        }
        const std::optional<int> stop_signal = signals_.take_arrived();
        RunInProgress* run = guard_.take();
        if (quitting_ || run == nullptr) {
            // The run is writing its last reports already: its thread ends by the signal after them.
            if (stop_signal && !late_stop_signal_) late_stop_signal_ = stop_signal;
            // Copied while the guard is held, since the run's thread may change the flag once it
            // is given back.
            const bool quit = quitting_;
            guard_.give_back();
            if (quit) return;
            continue;
        }
        if (const std::optional<IoStatus> ended = end_if_due(*run, stop_signal)) {
            // The guard stays taken: the loop sleeps on while the reports are completed here.
            finish_(stop_signal, *ended);
            return;
        }
        guard_.give_back();
    }
}

}  // namespace tavu::test
