// A supervised run's worker process: the same program, started again by its supervisor, runs the part
// of the run's plan that it is given as an unsupervised run would (threads, capture, every option),
// and tells its supervisor every event through the channel instead of writing reports. How the
// process ends while tests run goes on the channel too (which test's thread ended it, and what the
// running tests printed so far).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/run_options.hpp"
#include "records/test_case.hpp"

namespace tavu::test {

// The worker's ends of its channel, which TAVU_TEST_WORKER names.
struct WorkerChannel {
    int events = -1;   // the main channel: the run loop's frames
    int ends = -1;     // the end channel: frames of the handlers that see the process end
    int answers = -1;  // the supervisor's answers to barriers
    int plan = -1;     // the tests to run, read once at the start
    pid_t supervisor = 0;
    bool operator==(const WorkerChannel&) const = default;
};

std::string worker_channel_text(const WorkerChannel& channel);
// Nothing for text that is not five numbers as worker_channel_text writes them.
std::optional<WorkerChannel> parse_worker_channel(std::string_view text);

// What a worker is given to run: which test indices of the run's plan, in order, then which benchmarks.
struct WorkerPlan {
    std::uint64_t selected = 0;  // the size of the run's selection, which the worker's must match
    std::uint64_t threads = 1;
    std::vector<std::uint64_t> tests;
    std::vector<std::uint64_t> benchmarks;
    bool operator==(const WorkerPlan&) const = default;
};

std::string encode_worker_plan(const WorkerPlan& plan);
std::optional<WorkerPlan> decode_worker_plan(std::string_view bytes);

// Runs the plan the channel gives and ends the process: with status 0 once everything is told, with
// the failure status when the supervisor is gone.
[[noreturn]] void run_worker(const RunOptions& options, std::vector<TestCase> tests, const WorkerChannel& channel);

}  // namespace tavu::test
