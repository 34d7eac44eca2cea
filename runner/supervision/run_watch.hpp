// Watching a run from beside it, on a thread of its own: a stop signal, a test past its time limit,
// or the run past its own, ends the run where it stands (see execution/run_guard.hpp). The watcher
// then hands the run, with the guard, to `finish`, which completes the reports and ends the process.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "execution/run_guard.hpp"
#include "records/duration.hpp"
#include "supervision/stop_signals.hpp"

namespace tavu::test {

struct RunWatchSettings {
    std::optional<Duration> test_time_limit;
    std::optional<Duration> run_time_limit;  // counted from the watch's start
};

class RunWatch {
public:
    // Called on the watching thread with the guard taken for good, once the ended run's results are
    // reported (`reported`: the first output error doing so): completes the reports and ends the
    // process, by `stop_signal` when one ended the run. Never returns.
    using Finish = std::function<void(std::optional<int> stop_signal, IoStatus reported)>;

    RunWatch(RunGuard& guard, const StopSignals& signals, RunWatchSettings settings, Finish finish);
    ~RunWatch() { stop(); }
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

    // Stops watching, by the run's thread once it has given the guard back for good. Gives a stop
    // signal that arrived when the loop had returned: the run's thread ends by it once its reports
    // are complete.
    std::optional<int> stop();

private:
    using Clock = std::chrono::steady_clock;
    void watch();
    // When to look again: the earliest test's limit or the run's; nothing when neither is due yet.
    std::optional<Clock::time_point> next_deadline();
    // With the guard taken: ends the run if `stop_signal` or a passed limit says so, giving how
    // reporting its results went; nothing when nothing is due.
    std::optional<IoStatus> end_if_due(RunInProgress& run, std::optional<int> stop_signal);

    RunGuard& guard_;
    const StopSignals& signals_;
    const RunWatchSettings settings_;
    const Finish finish_;
    const Clock::time_point started_ = Clock::now();
    int wake_read_ = -1;
    int wake_write_ = -1;
    bool quitting_ = false;  // set before the wake-up that stops the watcher
    std::optional<int> late_stop_signal_;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace tavu::test
