#include "execution/run_loop.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include "execution/completion_channel.hpp"
#include "options/run_options.hpp"
#include "options/thread_count.hpp"
#include "selection/selection.hpp"
#include "selection/shuffle.hpp"
#include "selection/shuffle_seed.hpp"

namespace tavu::test {
namespace {

// The selected entries stay in one list, numbered by their position; the queues hold positions only.
struct PreparedRun {
    std::vector<TestCase> selected;  // position == test_index
    std::vector<std::uint64_t> tests;
    std::vector<std::uint64_t> benchmarks;
};

PreparedRun prepare(const RunOptions& options, std::vector<TestCase> table) {
    PreparedRun run;
    run.selected = select_tests(options, std::move(table));
    // Before the shuffle, so that a shard's order follows from the seed it reports.
    if (options.shard) run.selected = select_shard(std::move(run.selected), *options.shard);
    if (!options.benchmark_mode) run.selected = benchmarks_as_tests(std::move(run.selected));
    run.tests.reserve(run.selected.size());
    for (std::uint64_t index = 0; index < run.selected.size(); ++index) {
        TestCase& entry = run.selected[index];
        if (is_benchmark_body(entry.body)) {
            entry.descriptor.name_pad = NamePad::PadRight;
            run.benchmarks.push_back(index);
        } else {
            run.tests.push_back(index);
        }
    }
    return run;
}

struct ActiveTest {
    std::uint64_t test_index;
    std::optional<WorkerThread> thread;
    TestDescriptor descriptor;  // for its long-running warning
};

struct WarningDeadline {
    std::uint64_t test_index;
    RunClock::TimePoint deadline;
};

// The started tests of a parallel run whose completion has not been handled yet.
struct RunningTests {
    std::vector<ActiveTest> active;        // at most the thread count
    std::deque<WarningDeadline> warnings;  // in start order, which is deadline order
    // Threads of handled tests, joined once the next tests have started: a thread that sent its
    // completion still has its exit ahead, and it gets through it while the loop creates the next
    // thread instead of with the loop asleep in the join.
    std::vector<WorkerThread> ending;

    RunningTests() = default;
    RunningTests(const RunningTests&) = delete;
    RunningTests& operator=(const RunningTests&) = delete;
    // Also on an early return: these threads only have their exit left, so none is left behind.
    ~RunningTests() { join_ending(); }

    void join_ending() {
        for (WorkerThread& thread : ending) thread.join();
        ending.clear();
    }

    std::vector<ActiveTest>::iterator find(std::uint64_t test_index) {
        return std::find_if(active.begin(), active.end(),
                            [test_index](const ActiveTest& test) { return test.test_index == test_index; });
    }
    void remove(std::vector<ActiveTest>::iterator test) {
        if (test != active.end() - 1) *test = std::move(active.back());
        active.pop_back();
    }
};

// How a loop over the tests ended, when no output error ended it.
enum class LoopEnd { AllReported, FailedFast };
using LoopStatus = Result<LoopEnd, IoError>;

bool ends_run_early(const RunOptions& options, const TestOutcome& outcome) {
    return options.fail_fast && is_failure(outcome);
}

// Joins the worker of a test, if it had one: true when it panicked after reporting.
bool join_worker(std::optional<WorkerThread>& thread) { return thread && thread->join(); }

class RunLoop {
public:
    RunLoop(const RunOptions& options, const RunEventHandler& handler, const RunLoopConfig& config)
        : options_(options), handler_(handler), config_(config) {
        auto settings = std::make_shared<WorkerSettings>(WorkerSettings{
            options.no_capture, options.time_reporting, channel_.sender(), config.after_completion_sent});
        starter_ = TestStarter{std::move(settings), config.spawn};
    }

    IoStatus run(std::vector<TestCase> table) {
        const std::uint64_t table_size = table.size();
        run_ = prepare(options_, std::move(table));
        const std::uint64_t selected = run_.tests.size() + run_.benchmarks.size();
        if (auto status = deliver(event::FilteredOut{table_size - selected}); !status) return status;

        const std::optional<std::uint64_t> seed = resolve_shuffle_seed(options_);
        if (auto status = deliver(event::RunStart{selected, seed}); !status) return status;

        // Only when the option is absent: its variable is not read (nor judged) otherwise.
        const std::size_t threads =
            std::max<std::size_t>(1, options_.thread_count ? *options_.thread_count : default_thread_count());
        if (seed) {
            shuffle_run_order(*seed, run_.tests, [this](std::uint64_t index) -> const std::string& {
                return run_.selected[index].descriptor.name;
            });
        }

        LoopStatus tests = threads == 1 ? serial_loop() : parallel_loop(threads);
        if (!tests) return Err(std::move(tests).error());
        if (*tests == LoopEnd::FailedFast) return {};
        return benchmark_phase();
    }

private:
    IoStatus deliver(RunEvent event) {
        if (config_.send_report && !held_since_) held_since_ = config_.clock->now();
        return handler_(std::move(event));
    }

    IoStatus send_report() {
        held_since_.reset();
        return config_.send_report ? config_.send_report() : IoStatus{};
    }

    // Delivers TestStart for the entry and starts it. `send_first`: what was reported goes out before
    // the test can print, because the loop waits for it next (or it runs right here, as a benchmark
    // does), or because no other test is running to print beside it.
    Result<std::optional<WorkerThread>, IoError> start(std::uint64_t index, bool force_ignore, bool send_first) {
        TestCase& entry = run_.selected[index];
        if (auto status = deliver(event::TestStart{entry.descriptor}); !status) return Err(std::move(status).error());
        if (send_first) {
            if (auto status = send_report(); !status) return Err(std::move(status).error());
        }
        return start_test(starter_, force_ignore, index, std::move(entry));
    }

    // Reports a finished entry; whether fail-fast ends the run with it.
    LoopStatus finish(TestCompletion completion) {
        const bool stop = ends_run_early(options_, completion.outcome);
        if (auto status = deliver(event::Result{std::move(completion)}); !status) return Err(std::move(status).error());
        return stop ? LoopEnd::FailedFast : LoopEnd::AllReported;
    }

    LoopStatus serial_loop() {
        for (std::uint64_t index : run_.tests) {
            auto thread = start(index, !options_.tests_enabled, /*send_first=*/true);
            if (!thread) return Err(std::move(thread).error());
            TestCompletion completion = join_then_receive(*thread);
            if (auto end = finish(std::move(completion)); !end || *end == LoopEnd::FailedFast) return end;
        }
        return LoopEnd::AllReported;
    }

    LoopStatus parallel_loop(std::size_t threads) {
        RunningTests running;
        running.active.reserve(std::min<std::size_t>(threads, run_.tests.size()));
        running.ending.reserve(running.active.capacity());
        std::size_t next = 0;
        while (!running.active.empty() || next < run_.tests.size()) {
            // Fill the free slots.
            while (running.active.size() < threads && next < run_.tests.size()) {
                const std::uint64_t index = run_.tests[next++];
                const RunClock::TimePoint deadline = config_.clock->now() + config_.warning_period;
                TestDescriptor descriptor = run_.selected[index].descriptor;
                auto thread = start(index, !options_.tests_enabled, /*send_first=*/running.active.empty());
                if (!thread) return Err(std::move(thread).error());
                running.active.push_back(ActiveTest{index, std::move(*thread), std::move(descriptor)});
                running.warnings.push_back(WarningDeadline{index, deadline});
            }

            running.join_ending();

            auto completion = wait_for_completion(running);
            if (!completion) return Err(std::move(completion).error());
            auto finished = running.find(completion->test_index);
            if (config_.after_completion_sent) {
                // Code runs on the worker after the send, so the outcome waits for the join.
                completion->outcome = outcome_after_join(std::move(completion->outcome), join_worker(finished->thread));
            } else if (finished->thread) {
                // Nothing runs on it after the send that could still fail the test.
                running.ending.push_back(std::move(*finished->thread));
            }
            running.remove(finished);
            if (auto end = finish(std::move(*completion)); !end || *end == LoopEnd::FailedFast) return end;
        }
        return LoopEnd::AllReported;
    }

    // Sleeps until the next completion, warning about tests whose deadline passes meanwhile and
    // sending what the report held once REPORT_HOLD_PERIOD is over.
    Result<TestCompletion, IoError> wait_for_completion(RunningTests& running) {
        RunClock& clock = *config_.clock;
        std::optional<TestCompletion> completion = channel_.try_receive();
        while (true) {
            if (auto status = on_time_passed(running, clock.now()); !status) return Err(std::move(status).error());
            if (completion) return std::move(*completion);
            const std::optional<RunClock::TimePoint> deadline = next_deadline(running);
            if (!deadline) return channel_.receive();
            completion = clock.receive_until(channel_, *deadline);
        }
    }

    // The earliest of the next warning's deadline and the end of the report's hold.
    std::optional<RunClock::TimePoint> next_deadline(const RunningTests& running) const {
        std::optional<RunClock::TimePoint> deadline;
        if (!running.warnings.empty()) deadline = running.warnings.front().deadline;
        if (held_since_) {
            const RunClock::TimePoint hold_ends = *held_since_ + REPORT_HOLD_PERIOD;
            if (!deadline || hold_ends < *deadline) deadline = hold_ends;
        }
        return deadline;
    }

    // What is due at `now`: the warnings whose deadline passed, then the report if its hold is over.
    IoStatus on_time_passed(RunningTests& running, RunClock::TimePoint now) {
        if (auto status = deliver_expired_warnings(running, now); !status) return status;
        if (held_since_ && now - *held_since_ >= REPORT_HOLD_PERIOD) return send_report();
        return {};
    }

    // A Timeout for each test still running past its deadline; deadlines of finished tests are dropped.
    IoStatus deliver_expired_warnings(RunningTests& running, RunClock::TimePoint now) {
        auto& warnings = running.warnings;
        while (!warnings.empty() && now >= warnings.front().deadline) {
            const std::uint64_t index = warnings.front().test_index;
            warnings.pop_front();
            auto test = running.find(index);
            if (test == running.active.end()) continue;
            if (auto status = deliver(event::Timeout{test->descriptor}); !status) return status;
        }
        return {};
    }

    // One test at a time: the result waits for the join anyway, so the loop sleeps once, in the join,
    // and finds the completion already sent (the worker then has no one to wake).
    TestCompletion join_then_receive(std::optional<WorkerThread>& thread) {
        const bool panicked = join_worker(thread);
        TestCompletion completion = channel_.receive();
        completion.outcome = outcome_after_join(std::move(completion.outcome), panicked);
        return completion;
    }

    IoStatus benchmark_phase() {
        for (std::uint64_t index : run_.benchmarks) {
            auto thread = start(index, false, /*send_first=*/true);
            if (!thread) return Err(std::move(thread).error());
            TestCompletion completion = join_then_receive(*thread);
            // No fail-fast among benchmarks.
            if (auto end = finish(std::move(completion)); !end) return Err(std::move(end).error());
        }
        return {};
    }

    const RunOptions& options_;
    const RunEventHandler& handler_;
    const RunLoopConfig& config_;
    CompletionChannel channel_;
    TestStarter starter_;
    PreparedRun run_;
    std::optional<RunClock::TimePoint> held_since_;  // the first event delivered since the last send
};

}  // namespace

IoStatus execute_run(const RunOptions& options, std::vector<TestCase> tests, const RunEventHandler& handler,
                     const RunLoopConfig& config) {
    RunLoop loop(options, handler, config);
    return loop.run(std::move(tests));
}

IoStatus execute_run(const RunOptions& options, std::vector<TestCase> tests, const RunEventHandler& handler) {
    return execute_run(options, std::move(tests), handler, RunLoopConfig{});
}

}  // namespace tavu::test
