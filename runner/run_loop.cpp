/*
 * Runs the selected tests and then the benchmarks, telling one event handler about each step. The
 * table goes through prepare, which filters it and splits it into two queues of positions; a
 * serial or parallel loop then starts the tests and takes their completions from one shared
 * channel, and the benchmark phase comes last. A worker is joined before its result is delivered,
 * because the join can change the outcome. The first error from the handler or from starting an
 * entry ends the run and is returned.
 */
#include "runner/run_loop.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include "runner/completion_channel.hpp"
#include "runner/run_options.hpp"
#include "runner/selection.hpp"

namespace tavu::test {
namespace {

// The selected entries stay in one list, numbered by their position; the queues hold positions only.
struct PreparedRun {
    std::vector<TestCase> selected;  // position == test_index
    std::vector<std::uint64_t> tests;
    std::vector<std::uint64_t> benchmarks;
};

// Splits the selection by body kind, keeping table order in both queues. If only entries 1 and 3
// of five have a benchmark body, tests holds 0, 2, 4 and benchmarks holds 1, 3.
PreparedRun prepare(const RunOptions& options, std::vector<TestCase> table) {
    PreparedRun run;
    run.selected = select_tests(options, std::move(table));
    // Has to precede the loop below, which sorts each entry by the body it has at that point.
    if (!options.benchmark_mode) run.selected = benchmarks_as_tests(std::move(run.selected));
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

// Deadlines are the start time plus one fixed period, so entries appended in start order keep the
// earliest deadline at the front.
struct WarningDeadline {
    std::uint64_t test_index;
    RunClock::TimePoint deadline;
};

bool ends_run_early(const RunOptions& options, const TestOutcome& outcome) {
    return options.fail_fast && is_failure(outcome);
}

// Joins the worker of a finished test, if it had one, and applies what the join revealed.
void join_worker(std::optional<WorkerThread>& thread, TestCompletion& completion) {
    // Without a worker there is nothing to join, and the reported outcome stands.
    if (!thread) return;
    const bool panicked = thread->join();
    completion.outcome = outcome_after_join(std::move(completion.outcome), panicked);
}

// Holds references to the options, handler and config, so all three must outlive it.
class RunLoop {
public:
    RunLoop(const RunOptions& options, const RunEventHandler& handler, const RunLoopConfig& config)
        : options_(options), handler_(handler), config_(config) {
        auto settings = std::make_shared<WorkerSettings>(WorkerSettings{
            options.no_capture, options.time_reporting, channel_.sender(), config.after_completion_sent});
        starter_ = TestStarter{std::move(settings), config.spawn};
    }

    IoStatus run(std::vector<TestCase> table) {
        // Read before the table is moved away. With 10 entries and 7 selected, the handler gets
        // FilteredOut with 3, then RunStart with 7.
        const std::uint64_t table_size = table.size();
        run_ = prepare(options_, std::move(table));
        const std::uint64_t selected = run_.tests.size() + run_.benchmarks.size();
        if (auto status = deliver(event::FilteredOut{table_size - selected}); !status) return status;

        const std::optional<std::uint64_t> seed = resolve_shuffle_seed(options_);
        if (auto status = deliver(event::RunStart{selected, seed}); !status) return status;

        const std::size_t threads = std::max<std::size_t>(1, options_.thread_count.value_or(default_thread_count()));
        // Only positions are permuted, so each still finds its entry in `selected`, and the seed
        // used is the one RunStart reported. Benchmarks keep their table order.
        if (seed) {
            shuffle_run_order(*seed, run_.tests,
                              [this](std::uint64_t index) -> const std::string& {
                                  return run_.selected[index].descriptor.name;
                              });
        }

        bool stopped_early = false;
        IoStatus status = threads == 1 ? serial_loop(stopped_early) : parallel_loop(threads, stopped_early);
        // A fail-fast stop skips the benchmarks as well, although the status itself is a success.
        if (!status || stopped_early) return status;
        return benchmark_phase();
    }

private:
    IoStatus deliver(RunEvent event) { return handler_(std::move(event)); }

    // Delivers TestStart for the entry and starts it.
    Result<std::optional<WorkerThread>, IoError> start(std::uint64_t index, bool force_ignore) {
        TestCase& entry = run_.selected[index];
        if (auto status = deliver(event::TestStart{entry.descriptor}); !status) return Err(std::move(status).error());
        // Gives the entry away, so a position can be started only once and whatever is needed from
        // it afterwards must be copied beforehand.
        return start_test(starter_, force_ignore, index, std::move(entry));
    }

    // Reports a finished entry; sets `stop` when fail-fast ends the run with it.
    IoStatus finish(TestCompletion completion, bool& stop) {
        // Must be decided before the completion is moved into the event.
        stop = ends_run_early(options_, completion.outcome);
        return deliver(event::Result{std::move(completion)});
    }

    // With one test in flight at a time, the next completion received belongs to the test just
    // started, so its index is not looked up. Long-running warnings are not given here.
    IoStatus serial_loop(bool& stopped_early) {
        for (std::uint64_t index : run_.tests) {
            auto thread = start(index, !options_.tests_enabled);
            if (!thread) return Err(std::move(thread).error());
            TestCompletion completion = channel_.receive();
            join_worker(*thread, completion);
            if (auto status = finish(std::move(completion), stopped_early); !status || stopped_early) return status;
        }
        return {};
    }

    // Keeps up to `threads` tests in flight. With 4 threads and 10 tests, the first pass starts 4,
    // and each completion then frees a slot for one more until the queue is used up. Completions
    // may arrive in any order and are matched to their test by index.
    IoStatus parallel_loop(std::size_t threads, bool& stopped_early) {
        RunClock& clock = *config_.clock;
        std::vector<ActiveTest> active;
        active.reserve(std::min<std::size_t>(threads, run_.tests.size()));
        std::deque<WarningDeadline> warnings;
        std::size_t next = 0;
        std::size_t pending = 0;
        while (pending > 0 || next < run_.tests.size()) {
            while (pending < threads && next < run_.tests.size()) {
                const std::uint64_t index = run_.tests[next++];
                const RunClock::TimePoint deadline = clock.now() + config_.warning_period;
                // Copied before start() moves the entry away, since a warning may need it later.
                TestDescriptor descriptor = run_.selected[index].descriptor;
                auto thread = start(index, !options_.tests_enabled);
                if (!thread) return Err(std::move(thread).error());
                active.push_back(ActiveTest{index, std::move(*thread), std::move(descriptor)});
                warnings.push_back(WarningDeadline{index, deadline});
                ++pending;
            }

            std::optional<TestCompletion> completion;
            while (!completion) {
                // Every running test has already had its warning, so no deadline is left to wake
                // up for.
                if (warnings.empty()) {
                    completion = channel_.receive();
                    break;
                }
                // Comes back empty when the deadline passes first; the loop then issues the due
                // warnings and waits again.
                completion = clock.receive_until(channel_, warnings.front().deadline);
                const RunClock::TimePoint now = clock.now();
                // Due warnings go out even when a completion has just arrived. That test is still
                // in `active`, so one that finished past its deadline gets its Timeout before its
                // Result. Popping the deadline limits each test to one warning.
                while (!warnings.empty() && now >= warnings.front().deadline) {
                    const std::uint64_t index = warnings.front().test_index;
                    warnings.pop_front();
                    // Tests that already finished are dropped silently.
                    auto running = find_active(active, index);
                    if (running == active.end()) continue;
                    if (auto status = deliver(event::Timeout{running->descriptor}); !status) return status;
                }
            }

            auto finished = find_active(active, completion->test_index);
            join_worker(finished->thread, *completion);
            // Fills the gap with the last element instead of shifting the rest, as the order of
            // `active` has no meaning. The check avoids moving an element onto itself.
            if (finished != active.end() - 1) *finished = std::move(active.back());
            active.pop_back();
            if (auto status = finish(std::move(*completion), stopped_early); !status || stopped_early) return status;
            --pending;
        }
        return {};
    }

    // Runs benchmarks one by one after all tests have finished. They are not subject to
    // `tests_enabled`, and a failing one does not stop those after it, even with fail-fast.
    IoStatus benchmark_phase() {
        for (std::uint64_t index : run_.benchmarks) {
            auto thread = start(index, false);
            if (!thread) return Err(std::move(thread).error());
            TestCompletion completion = channel_.receive();
            join_worker(*thread, completion);
            bool unused_stop = false;
            if (auto status = finish(std::move(completion), unused_stop); !status) return status;
        }
        return {};
    }

    // Gives end() for a test that has finished and been removed. The scan is linear, but the list
    // never exceeds the thread count.
    static std::vector<ActiveTest>::iterator find_active(std::vector<ActiveTest>& active, std::uint64_t index) {
        return std::find_if(active.begin(), active.end(),
                            [index](const ActiveTest& test) { return test.test_index == index; });
    }

    const RunOptions& options_;
    const RunEventHandler& handler_;
    const RunLoopConfig& config_;
    CompletionChannel channel_;
    TestStarter starter_;
    // Filled by run(); the queues index into its `selected` list, which must not be reordered
    // afterwards.
    PreparedRun run_;
};

}  // namespace

IoStatus execute_run(const RunOptions& options, std::vector<TestCase> tests, const RunEventHandler& handler,
                     const RunLoopConfig& config) {
    RunLoop loop(options, handler, config);
    return loop.run(std::move(tests));
}

IoStatus execute_run(const RunOptions& options, std::vector<TestCase> tests, const RunEventHandler& handler) {
    // The temporary config lives until this full expression ends, which covers the whole run that
    // refers to it.
    return execute_run(options, std::move(tests), handler, RunLoopConfig{});
}

}  // namespace tavu::test
