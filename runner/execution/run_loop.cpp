#include "execution/run_loop.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <type_traits>
#include <utility>

#include "execution/completion_channel.hpp"
#include "options/run_options.hpp"
#include "options/thread_count.hpp"
#include "records/clock_span.hpp"

namespace tavu::test {
namespace {

// A started test whose completion has not been handled yet. Its descriptor stays with the run's
// entries until its result takes it.
struct ActiveTest {
    std::uint64_t test_index;
    std::optional<WorkerThread> thread;
    TestContextHandle context;  // its output so far, should the run end while it runs (null: ignored)
    RunClock::TimePoint started;
    std::vector<FailedAttempt> failed_attempts;
    std::optional<TestBody> run_again;  // while retries are left and the body can run again
    bool reported = false;              // by a run ended while it ran
};

struct WarningDeadline {
    std::uint64_t test_index;
    RunClock::TimePoint deadline;
};

// How a loop over the tests ended, when no output error ended it.
enum class LoopEnd { AllReported, FailedFast, Declined };
using LoopStatus = Result<LoopEnd, IoError>;

bool ends_run_early(const RunOptions& options, const TestOutcome& outcome) {
    return options.fail_fast && is_failure(outcome);
}

// What a finished entry's result reports.
TestCompletion completion_of(FinishedEntry&& finished, TestDescriptor&& descriptor,
                             std::vector<FailedAttempt>&& earlier) {
    return TestCompletion{finished.test_index,
                          std::move(descriptor),
                          std::move(finished.outcome),
                          finished.exec_time,
                          std::move(finished.captured_output),
                          std::move(finished.details),
                          std::move(earlier)};
}

// Joins the worker of a test, if it had one: true when it panicked after reporting.
bool join_worker(std::optional<WorkerThread>& thread) { return thread && thread->join(); }

class RunLoop final : public RunInProgress {
public:
    RunLoop(const RunOptions& options, const RunEventHandler& handler, const RunLoopConfig& config)
        : options_(options), handler_(handler), config_(config) {
        auto settings = std::make_shared<WorkerSettings>(WorkerSettings{
            options.no_capture, options.time_reporting, channel_.sender(), config.after_completion_sent});
        starter_ = TestStarter{std::move(settings), config.spawn};
        if (config_.guard != nullptr) config_.guard->attach(this);
    }
    ~RunLoop() override {
        if (config_.guard != nullptr) config_.guard->attach(nullptr);
        // Also on an early return: these threads only have their exit left, so none is left behind.
        join_ending();
    }
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    IoStatus run(RunPlan plan) {
        entries_ = std::make_shared<std::vector<TestCase>>(std::move(plan.selected));
        run_ = std::move(plan);
        // Only when the option is absent: its variable is not read (nor judged) otherwise.
        const std::size_t threads =
            std::max<std::size_t>(1, options_.thread_count ? *options_.thread_count : default_thread_count());
        active_.reserve(std::min<std::size_t>(threads, run_.tests.size()) + 1);
        LoopStatus tests = threads == 1 ? serial_loop() : parallel_loop(threads);
        if (!tests) return Err(std::move(tests).error());
        if (*tests != LoopEnd::AllReported) return {};
        return benchmark_phase();
    }

    std::optional<std::chrono::steady_clock::time_point> earliest_start() override {
        std::optional<RunClock::TimePoint> earliest;
        for (const ActiveTest& test : active_) {
            if (test.context && (!earliest || test.started < *earliest)) earliest = test.started;
        }
        return earliest;
    }

    IoStatus end_run(const std::function<CutShort(const RunningTest&)>& cut) override;

private:
    // The event is made as the handler's argument: each move of one is a copy of a few hundred bytes.
    template <class Event>
    IoStatus deliver(Event&& event) {
        if (config_.send_report && !held_since_) held_since_ = config_.clock->now();
        return handler_(RunEvent(std::in_place_type<std::remove_cvref_t<Event>>, std::forward<Event>(event)));
    }

    IoStatus send_report() {
        held_since_.reset();
        return config_.send_report ? config_.send_report() : IoStatus{};
    }

    void join_ending() {
        for (WorkerThread& thread : ending_) thread.join();
        ending_.clear();
    }

    TestDescriptor& descriptor_of(std::uint64_t test_index) { return (*entries_)[test_index].descriptor; }

    std::vector<ActiveTest>::iterator find(std::uint64_t test_index) {
        return std::find_if(active_.begin(), active_.end(),
                            [test_index](const ActiveTest& test) { return test.test_index == test_index; });
    }
    void remove(std::vector<ActiveTest>::iterator test) {
        if (test != active_.end() - 1) *test = std::move(active_.back());
        active_.pop_back();
    }

    // Delivers TestStart for the entry and starts it, as an active test. `send_first`: what was
    // reported goes out before the test can print, because the loop waits for it next (or it runs
    // right here, as a benchmark does), or because no other test is running to print beside it.
    // Declined when before_start said to start nothing more (the test is then not started).
    LoopStatus start(std::uint64_t index, bool force_ignore, bool send_first) {
        TestCase& entry = (*entries_)[index];
        if (auto status = deliver(event::TestStart{entry.descriptor, index}); !status)
            return Err(std::move(status).error());
        if (send_first) {
            if (auto status = send_report(); !status) return Err(std::move(status).error());
            if (config_.before_start) {
                auto go_on = config_.before_start();
                if (!go_on) return Err(std::move(go_on).error());
                if (!*go_on) return LoopEnd::Declined;
            }
        }
        ActiveTest& test = active_.emplace_back(ActiveTest{index, std::nullopt, nullptr, {}, {}, {}, false});
        const bool runs = !force_ignore && !entry.descriptor.ignore;
        if (runs && config_.retries > 0 && !is_benchmark_body(entry.body))
            test.run_again = body_to_run_again(entry.body);
        return launch(test, std::move(entry.body), runs);
    }

    // Starts an active test's attempt: on a thread of its own, or here (ignored, a benchmark, no thread to
    // be had). Registered as running first, so that a run ended meanwhile reports it.
    LoopStatus launch(ActiveTest& test, TestBody body, bool runs) {
        const std::uint64_t index = test.test_index;
        // Its worker reads it for as long as it runs, which may be longer than the loop.
        SharedDescriptor descriptor(entries_, &descriptor_of(index));
        if (runs) test.context = make_test_context(*descriptor, options_.no_capture);
        test.started = config_.clock->now();
        if (config_.guard != nullptr && runs) config_.guard->test_started();
        const bool force_ignore = !runs;
        TestContextHandle context = test.context;
        std::optional<WorkerThread> thread;
        {
            // A body may run right here, for as long as it likes.
            const GuardReleased asleep(config_.guard);
            thread =
                start_test(starter_, force_ignore, index, std::move(descriptor), std::move(body), std::move(context));
        }
        // The vector may have grown meanwhile only by this loop's own hand, which it did not.
        find(index)->thread = std::move(thread);
        return LoopEnd::AllReported;
    }

    // A failed attempt of a test that may run again: runs it again and gives true.
    Result<bool, IoError> retried(std::vector<ActiveTest>::iterator test, FinishedEntry& finished) {
        if (!test->run_again || !is_failure(finished.outcome)) return false;
        test->failed_attempts.push_back(FailedAttempt{std::move(finished.outcome), std::move(finished.captured_output),
                                                      std::move(finished.details)});
        // The last retry takes the body itself, the others a copy.
        TestBody again = test->failed_attempts.size() >= config_.retries
                             ? std::move(*std::exchange(test->run_again, std::nullopt))
                             : *body_to_run_again(*test->run_again);
        auto launched = launch(*test, std::move(again), true);
        if (!launched) return Err(std::move(launched).error());
        return true;
    }

    // Reports a finished entry; whether fail-fast ends the run with it.
    LoopStatus finish(std::vector<ActiveTest>::iterator test, FinishedEntry&& finished) {
        const bool stop = ends_run_early(options_, finished.outcome);
        TestDescriptor& descriptor = descriptor_of(test->test_index);
        std::vector<FailedAttempt> earlier = std::move(test->failed_attempts);
        remove(test);
        IoStatus status =
            deliver(event::Result{completion_of(std::move(finished), std::move(descriptor), std::move(earlier))});
        if (!status) return Err(std::move(status).error());
        return stop ? LoopEnd::FailedFast : LoopEnd::AllReported;
    }

    LoopStatus serial_loop() {
        for (std::uint64_t index : run_.tests) {
            auto started = start(index, !options_.tests_enabled, /*send_first=*/true);
            if (!started || *started == LoopEnd::Declined) return started;
            while (true) {
                // The thread of the test (or attempt) before, now that this one started.
                join_ending();
                FinishedEntry completion = receive_then_join(active_.back().thread);
                auto test = active_.end() - 1;
                auto again = retried(test, completion);
                if (!again) return Err(std::move(again).error());
                if (*again) continue;
                if (auto end = finish(test, std::move(completion)); !end || *end == LoopEnd::FailedFast) return end;
                break;
            }
        }
        return LoopEnd::AllReported;
    }

    LoopStatus parallel_loop(std::size_t threads) {
        ending_.reserve(threads);
        std::size_t next = 0;
        bool declined = false;
        while (!active_.empty() || (next < run_.tests.size() && !declined)) {
            // Fill the free slots.
            while (active_.size() < threads && next < run_.tests.size() && !declined) {
                const std::uint64_t index = run_.tests[next];
                const RunClock::TimePoint deadline = config_.clock->now() + config_.warning_period;
                auto started = start(index, !options_.tests_enabled, /*send_first=*/active_.empty());
                if (!started) return started;
                if (*started == LoopEnd::Declined) {
                    declined = true;
                    break;
                }
                ++next;
                warnings_.push_back(WarningDeadline{index, deadline});
            }
            if (active_.empty()) break;

            join_ending();

            auto completion = wait_for_completion();
            if (!completion) return Err(std::move(completion).error());
            auto finished = find(completion->test_index);
            if (config_.after_completion_sent) {
                // Code runs on the worker after the send, so the outcome waits for the join.
                completion->outcome = outcome_after_join(std::move(completion->outcome), join_worker(finished->thread));
            } else if (finished->thread) {
                // Nothing runs on it after the send that could still fail the test.
                ending_.push_back(std::move(*finished->thread));
            }
            finished->thread.reset();
            auto again = retried(finished, *completion);
            if (!again) return Err(std::move(again).error());
            if (*again) continue;
            if (auto end = finish(finished, std::move(*completion)); !end || *end == LoopEnd::FailedFast) return end;
        }
        return declined ? LoopEnd::Declined : LoopEnd::AllReported;
    }

    // Sleeps until the next completion, warning about tests whose deadline passes meanwhile and
    // sending what the report held once REPORT_HOLD_PERIOD is over.
    Result<FinishedEntry, IoError> wait_for_completion() {
        RunClock& clock = *config_.clock;
        std::optional<FinishedEntry> completion = channel_.try_receive();
        while (true) {
            if (auto status = on_time_passed(clock.now()); !status) return Err(std::move(status).error());
            if (completion) return std::move(*completion);
            const std::optional<RunClock::TimePoint> deadline = next_deadline();
            const GuardReleased asleep(config_.guard);
            if (!deadline) return channel_.receive();
            completion = clock.receive_until(channel_, *deadline);
        }
    }

    // The earliest of the next warning's deadline and the end of the report's hold.
    std::optional<RunClock::TimePoint> next_deadline() const {
        std::optional<RunClock::TimePoint> deadline;
        if (!warnings_.empty()) deadline = warnings_.front().deadline;
        if (held_since_) {
            const RunClock::TimePoint hold_ends = *held_since_ + REPORT_HOLD_PERIOD;
            if (!deadline || hold_ends < *deadline) deadline = hold_ends;
        }
        return deadline;
    }

    // What is due at `now`: the warnings whose deadline passed, then the report if its hold is over.
    IoStatus on_time_passed(RunClock::TimePoint now) {
        if (auto status = deliver_expired_warnings(now); !status) return status;
        if (held_since_ && now - *held_since_ >= REPORT_HOLD_PERIOD) return send_report();
        return {};
    }

    // A Timeout for each test still running past its deadline; deadlines of finished tests are dropped.
    IoStatus deliver_expired_warnings(RunClock::TimePoint now) {
        while (!warnings_.empty() && now >= warnings_.front().deadline) {
            const std::uint64_t index = warnings_.front().test_index;
            warnings_.pop_front();
            auto test = find(index);
            if (test == active_.end()) continue;
            if (auto status = deliver(event::Timeout{descriptor_of(index), index}); !status) return status;
        }
        return {};
    }

    // For a result that waits for the join (code runs on the worker after the send) and for entries
    // run on this thread: the loop sleeps once, in the join, and finds the completion already sent.
    FinishedEntry join_then_receive(std::optional<WorkerThread>& thread) {
        bool panicked = false;
        {
            const GuardReleased asleep(config_.guard);
            panicked = join_worker(thread);
        }
        thread.reset();
        // Sent before the thread ended, or right away by a test that ran on this thread.
        FinishedEntry completion = channel_.receive();
        completion.outcome = outcome_after_join(std::move(completion.outcome), panicked);
        return completion;
    }

    // One test at a time: wakes at its completion and joins its thread once the next test started, so
    // that the thread's exit overlaps the loop's work instead of the loop sleeping through it.
    FinishedEntry receive_then_join(std::optional<WorkerThread>& thread) {
        if (config_.after_completion_sent) return join_then_receive(thread);
        FinishedEntry completion = [&] {
            const GuardReleased asleep(config_.guard);
            return channel_.receive();
        }();
        if (thread) ending_.push_back(std::move(*thread));
        thread.reset();
        return completion;
    }

    IoStatus benchmark_phase() {
        for (std::uint64_t index : run_.benchmarks) {
            auto started = start(index, false, /*send_first=*/true);
            if (!started) return Err(std::move(started).error());
            if (*started == LoopEnd::Declined) return {};
            FinishedEntry completion = join_then_receive(active_.back().thread);
            // No fail-fast among benchmarks.
            if (auto end = finish(active_.end() - 1, std::move(completion)); !end) return Err(std::move(end).error());
        }
        return {};
    }

    const RunOptions& options_;
    const RunEventHandler& handler_;
    const RunLoopConfig& config_;
    CompletionChannel channel_;
    TestStarter starter_;
    RunPlan run_;  // its entries are in entries_
    // Shared with the workers, which read their descriptors there.
    std::shared_ptr<std::vector<TestCase>> entries_;
    std::optional<RunClock::TimePoint> held_since_;  // the first event delivered since the last send
    std::vector<ActiveTest> active_;                 // the started tests not yet reported: at most the thread count
    std::deque<WarningDeadline> warnings_;           // in start order, which is deadline order (parallel runs)
    // Threads of handled tests, joined once the next tests have started: a thread that sent its
    // completion still has its exit ahead, and it gets through it while the loop creates the next
    // thread instead of with the loop asleep in the join.
    std::vector<WorkerThread> ending_;
};

IoStatus RunLoop::end_run(const std::function<CutShort(const RunningTest&)>& cut) {
    // What finished already is reported as it is.
    while (std::optional<FinishedEntry> finished = channel_.try_receive()) {
        auto test = find(finished->test_index);
        if (test == active_.end() || test->reported) continue;
        test->reported = true;
        TestCompletion completion = completion_of(std::move(*finished), TestDescriptor(descriptor_of(test->test_index)),
                                                  std::move(test->failed_attempts));
        if (auto status = deliver(event::Result{std::move(completion)}); !status) return status;
    }
    // The rest is cut short where it stands. The loop's thread sleeps on for good: nothing here is
    // taken away from under it.
    const RunClock::TimePoint now = config_.clock->now();
    for (ActiveTest& test : active_) {
        if (test.reported) continue;
        test.reported = true;
        const TestDescriptor& descriptor = descriptor_of(test.test_index);
        const CutShort how = cut(RunningTest{test.test_index, descriptor, test.started});
        const Duration elapsed = duration_of(now - test.started);
        TestCompletion completion;
        completion.test_index = test.test_index;
        completion.descriptor = descriptor;
        completion.outcome = outcome::FailedWithMessage{how.message};
        if (options_.time_reporting) completion.exec_time = ExecTime{elapsed};
        if (test.context && test.context->capture()) completion.captured_output = test.context->capture()->take();
        completion.details = ResultDetails{elapsed, how.message, how.ended_by};
        completion.earlier_attempts = std::move(test.failed_attempts);
        if (auto status = deliver(event::Result{std::move(completion)}); !status) return status;
    }
    return {};
}

}  // namespace

IoStatus execute_plan(const RunOptions& options, RunPlan plan, const RunEventHandler& handler,
                      const RunLoopConfig& config) {
    RunLoop loop(options, handler, config);
    return loop.run(std::move(plan));
}

IoStatus execute_run(const RunOptions& options, std::vector<TestCase> tests, const RunEventHandler& handler,
                     const RunLoopConfig& config) {
    RunPlan plan = plan_run(options, std::move(tests));
    if (auto status = handler(event::FilteredOut{plan.filtered_out}); !status) return status;
    const std::uint64_t selected = plan.tests.size() + plan.benchmarks.size();
    if (auto status = handler(event::RunStart{selected, plan.shuffle_seed}); !status) return status;
    return execute_plan(options, std::move(plan), handler, config);
}

IoStatus execute_run(const RunOptions& options, std::vector<TestCase> tests, const RunEventHandler& handler) {
    return execute_run(options, std::move(tests), handler, RunLoopConfig{});
}

}  // namespace tavu::test
