// The run loop with its clock, warning period and thread creation made replaceable, so that tests can
// drive the long-running warnings by hand and make thread creation fail.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "capture/interposition.hpp"
#include "execution/run_clock.hpp"
#include "execution/run_events.hpp"
#include "execution/run_guard.hpp"
#include "execution/run_plan.hpp"
#include "execution/test_worker.hpp"

namespace tavu::test {

// How long a parallel run may hold report output while tests run: one write for a stretch of
// results instead of one per result (a write wakes whoever reads the pipe), and still well under
// what a person watching the run can tell from at once.
constexpr std::chrono::milliseconds REPORT_HOLD_PERIOD{50};

struct RunLoopConfig {
    RunClock* clock = &monotonic_run_clock();  // borrowed
    std::chrono::nanoseconds warning_period = std::chrono::seconds(LONG_RUNNING_WARNING_SECS);
    ThreadSpawner spawn = &detail::create_thread_unhooked;
    // Test seam: runs on a worker thread after its completion was sent; an exception from it is a panic
    // of that worker.
    std::function<void(std::uint64_t test_index)> after_completion_sent;
    // Sends what a report holds. Called after each start in a serial run and before a test runs on
    // the loop's own thread (the loop waits for that test next); in a parallel run, after the first
    // start and once output was held for REPORT_HOLD_PERIOD. An error ends the run as a handler's does.
    std::function<IoStatus()> send_report;
    // Called after send_report where a test is about to start whose output must come after what was
    // reported before it. False: start nothing more, and end once the running tests have finished.
    std::function<Result<bool, IoError>()> before_start;
    // A failed test runs again right away, up to this many more times, when its body can run again
    // (a benchmark object registered by hand cannot). Benchmarks in benchmark mode run once.
    std::uint64_t retries = 0;
    // Lets another thread end the run (stop signals, time limits): held by the caller around the
    // whole call, let go while the loop sleeps. None: the run ends only by itself.
    RunGuard* guard = nullptr;
};

IoStatus execute_run(const RunOptions& options, std::vector<TestCase> tests, const RunEventHandler& handler,
                     const RunLoopConfig& config);

// Runs a plan's tests, then its benchmarks: delivers TestStart, Timeout and Result events only (a
// supervised run's worker runs the part of a plan its supervisor gives it).
IoStatus execute_plan(const RunOptions& options, RunPlan plan, const RunEventHandler& handler,
                      const RunLoopConfig& config);

}  // namespace tavu::test
