// A supervised run (TAVU_TEST_SUPERVISE): the first process plans the run and hands it to worker
// processes, one after another, each the same program run again (worker.hpp); it reports every event
// they tell as if the run were its own. A worker that dies costs the test whose thread ended it;
// the tests running beside it run again in the next worker, which takes up the tests not run yet.
// The supervisor also ends a worker whose test is past its time limit, runs failed tests again in a
// fresh worker, and ends the run at a stop signal with the running tests reported.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "execution/run_events.hpp"
#include "options/run_options.hpp"
#include "records/io_error.hpp"
#include "records/test_case.hpp"
#include "supervision/survival_settings.hpp"

namespace tavu::test {

struct SupervisorConfig {
    // Sends what the report holds: before a worker starts a test whose output must follow it, and
    // once output was held for the report's hold period.
    std::function<IoStatus()> send_report;
    SurvivalSettings survival;
    int stop_signals_fd = -1;  // readable once a stop signal arrived, one byte a signal (StopSignals)
};

// How a supervised run ended, when no output error ended it.
struct SupervisedEnd {
    std::optional<int> stop_signal;  // a stop signal ended it: the process ends by it, reports complete
    bool ended_early = false;        // some selected tests were never reported (a stop, a time limit, fail-fast)
};

// Runs `tests` as execute_run would, in worker processes; `options.thread_count` is resolved.
Result<SupervisedEnd, IoError> supervise_run(const RunOptions& options, std::vector<TestCase> tests,
                                             const RunEventHandler& handler, const SupervisorConfig& config);

}  // namespace tavu::test
