// The run loop with its clock, warning period and thread creation made replaceable, so that tests can
// drive the long-running warnings by hand and make thread creation fail.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "capture/interposition.hpp"
#include "execution/run_clock.hpp"
#include "execution/run_events.hpp"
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
};

IoStatus execute_run(const RunOptions& options, std::vector<TestCase> tests, const RunEventHandler& handler,
                     const RunLoopConfig& config);

}  // namespace tavu::test
