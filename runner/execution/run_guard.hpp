// Ending a run from another thread: a stop signal or a time limit ends the run while its loop sleeps,
// perhaps in a test that never ends. The loop holds the guard whenever it is awake and lets go only
// while it sleeps, so whoever takes the guard has the loop's state and the reports to itself. Taken
// for good, the guard is never given back: the loop stays asleep while the process ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "records/io_error.hpp"
#include "records/test_completion.hpp"
#include "records/test_descriptor.hpp"

namespace tavu::test {

// A test still running when its run is ended.
struct RunningTest {
    std::uint64_t test_index;
    const TestDescriptor& descriptor;
    std::chrono::steady_clock::time_point started;  // on the run's clock, this attempt's start
};

// How a test still running is reported when its run is ended.
struct CutShort {
    std::string message;
    EndedBy ended_by;
};

// What another thread may do with a run in progress; the run loop implements it.
class RunInProgress {
public:
    virtual ~RunInProgress() = default;
    // With the guard held: when the test running longest started (nothing when none runs).
    virtual std::optional<std::chrono::steady_clock::time_point> earliest_start() = 0;
    // With the guard taken for good: reports the completions already sent as results, then each
    // test still running as failed the way `cut` says, with its output so far. The first output
    // error ends it.
    virtual IoStatus end_run(const std::function<CutShort(const RunningTest&)>& cut) = 0;
};

class RunGuard {
public:
    // The run's own thread: held from before the loop starts until the run's reports are complete,
    // let go while the loop sleeps.
    void hold() { mutex_.lock(); }
    void release() { mutex_.unlock(); }
    // With the guard held: the loop that runs (null once it returned).
    void attach(RunInProgress* run) { run_ = run; }
    // With the guard held, by the loop: a test was just registered as running.
    void test_started();
    // With the guard held: called at the first test_started(), for a watcher that needs to watch
    // only once a test runs (a run of ignored tests never starts a thread for it).
    void at_first_start(std::function<void()> call) { at_first_start_ = std::move(call); }
    // With the guard held, by a watcher with no test to time: `fd` gets a byte at the next start.
    void wake_at_next_start(int fd) { start_wake_fd_ = fd; }

    // Another thread: takes the guard (waiting while the loop is awake) and gives the running loop, or
    // null when none runs (the run is writing its last reports already). Kept for good once the
    // run is ended; given back otherwise.
    RunInProgress* take() {
        mutex_.lock();
        return run_;
    }
    void give_back() { mutex_.unlock(); }

private:
    std::mutex mutex_;
    RunInProgress* run_ = nullptr;
    int start_wake_fd_ = -1;
    std::function<void()> at_first_start_;
};

// Lets go of the guard while the loop sleeps (and when there is none, does nothing).
class GuardReleased {
public:
    explicit GuardReleased(RunGuard* guard) : guard_(guard) {
        if (guard_ != nullptr) guard_->release();
    }
    ~GuardReleased() {
        if (guard_ != nullptr) guard_->hold();
    }
    GuardReleased(const GuardReleased&) = delete;
    GuardReleased& operator=(const GuardReleased&) = delete;

private:
    RunGuard* guard_;
};

}  // namespace tavu::test
