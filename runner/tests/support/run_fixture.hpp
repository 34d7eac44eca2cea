// Building blocks for run-loop tests: tables of tests built in code, a recorder of run events, gates
// that hold a test body until the test releases it, and a clock moved by hand.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/overloaded.hpp"
#include "capture/capture.hpp"
#include "execution/bench_context.hpp"
#include "execution/run_clock.hpp"
#include "execution/run_events.hpp"
#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"
#include "records/test_body.hpp"
#include "records/test_case.hpp"
#include "records/test_completion.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"

namespace tavu::test::fixture {

inline TestDescriptor descriptor(std::string name) {
    TestDescriptor d;
    d.name = std::move(name);
    d.source_file = "runner/tests/fixture.cpp";
    d.start_line = 10;
    d.start_col = 4;
    d.end_line = 10;
    d.end_col = 20;
    return d;
}

// A completion that tells how the test ended beyond its outcome. Outcomes are built in place: GCC 12
// with ASan warns of a copied variant's other alternatives.
template <class Outcome>
TestCompletion completed(const TestDescriptor& d, Outcome outcome, CapturedOutput captured,
                         std::optional<std::string> panic_message = std::nullopt, EndedBy ended_by = EndedBy::Body,
                         std::vector<FailedAttempt> earlier = {}) {
    // The execution time starts out absent. A caller that wants one sets it on the returned
    // completion, as retried_and_cut_run does with 12 ms.
    TestCompletion completion{0, d, TestOutcome(std::in_place_type<Outcome>, std::move(outcome)), std::nullopt,
                              std::move(captured)};
    completion.details.panic_message = std::move(panic_message);
    completion.details.ended_by = ended_by;
    completion.earlier_attempts = std::move(earlier);
    return completion;
}

// One earlier try of a retried test, for the `earlier` list of completed(), which holds the tries
// before the final outcome, oldest first.
template <class Outcome>
FailedAttempt failed_attempt(Outcome outcome, CapturedOutput captured,
                             std::optional<std::string> panic_message = std::nullopt,
                             EndedBy ended_by = EndedBy::Body) {
    return FailedAttempt{TestOutcome(std::in_place_type<Outcome>, std::move(outcome)), std::move(captured),
                         ResultDetails{{}, std::move(panic_message), ended_by}};
}

// The run loop's messages for tests it cut short.
inline constexpr std::string_view TIMED_OUT = "test timed out after 2 seconds";
inline constexpr std::string_view SEGFAULT = "test process ended with signal: 11 (SIGSEGV)";
inline constexpr std::string_view STOPPED = "the run was stopped by signal: 15 (SIGTERM) before this test finished";

// A table from cases, which cannot be copied out of an initializer list.
template <class... Tests>
std::vector<TestCase> table(Tests&&... tests) {
    // The comma fold pushes from left to right, so table order is argument order. Pass cases as
    // temporaries or with std::move: a benchmark case owns its body through a unique_ptr and can
    // only be moved.
    std::vector<TestCase> list;
    (list.push_back(std::forward<Tests>(tests)), ...);
    return list;
}

inline TestCase closure_test(std::string name, std::function<BodyResult()> body) {
    return TestCase{descriptor(std::move(name)), TestClosure{std::move(body)}};
}
inline TestCase passing(TestDescriptor d) {
    return TestCase{std::move(d), TestFunction{[] { return BodyResult::success(); }}};
}
inline TestCase passing(std::string name) { return passing(descriptor(std::move(name))); }
inline TestCase failing(std::string name) {
    // The explicit return type is needed: a body without a return statement would deduce void,
    // which does not convert to std::function<BodyResult()>.
    return closure_test(std::move(name), []() -> BodyResult { panic("boom"); });
}
// Fails by returning a failure, where failing() fails by panicking, so the two reach the run loop
// by different ways.
inline TestCase returning_error(std::string name) {
    return closure_test(std::move(name), [] { return BodyResult::failure("returned error"); });
}
// The body is still attached, so a run that includes ignored tests has something to execute, and a
// test can tell from its side effects whether it ran.
inline TestCase ignored(std::string name, std::function<BodyResult()> body) {
    TestCase test = closure_test(std::move(name), std::move(body));
    test.descriptor.ignore = true;
    test.descriptor.ignore_message = "needs hardware";
    return test;
}
// Only the expectation is set here; whether it is met depends on `body`, which has to panic for
// that.
inline TestCase expecting_panic(std::string name, std::function<BodyResult()> body) {
    TestCase test = closure_test(std::move(name), std::move(body));
    test.descriptor.panic_expectation = Expected{};
    return test;
}

// A benchmark whose body is a closure.
class ClosureBench final : public BenchObject {
public:
    explicit ClosureBench(std::function<BodyResult(BenchContext&)> body) : body_(std::move(body)) {}
    BodyResult run(BenchContext& context) override { return body_(context); }

private:
    std::function<BodyResult(BenchContext&)> body_;
};
inline TestCase bench(TestDescriptor d, std::function<BodyResult(BenchContext&)> body) {
    return TestCase{std::move(d), BenchClosure{std::make_unique<ClosureBench>(std::move(body))}};
}
inline TestCase bench(std::string name, std::function<BodyResult(BenchContext&)> body) {
    return bench(descriptor(std::move(name)), std::move(body));
}

// Holds whoever waits until it is opened; stays open.
class Gate {
public:
    void open() {
        {
            // The flag changes under the mutex so that a waiter cannot check it, find it false and
            // then miss the notification before it sleeps.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate handles spurious wakeups and also lets a wait that begins after open()
        // return at once.
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Counts up from any thread; wait_for(n) returns once the count reached n.
class Counter {
public:
    void add() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    void wait_for(int count) {
        std::unique_lock lock(mutex_);
        // Compares with >= because several adds may land before the waiter wakes. The count never
        // resets, so n is a total: after two adds, waiting for two more means wait_for(4).
        changed_.wait(lock, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// A failure with a message keeps its text, so TIMED_OUT gives "failed: test timed out after 2
// seconds"; a plain failure gives just "failed".
inline std::string outcome_word(const TestOutcome& outcome) {
    return std::visit(Overloaded{
                          [](const outcome::Passed&) { return std::string("ok"); },
                          [](const outcome::Failed&) { return std::string("failed"); },
                          [](const outcome::FailedWithMessage& f) { return "failed: " + f.message; },
                          [](const outcome::Ignored&) { return std::string("ignored"); },
                          [](const outcome::Measured&) { return std::string("measured"); },
                          [](const outcome::TimeLimitExceeded&) { return std::string("time limit"); },
                      },
                      outcome);
}

// One line per event, e.g. "start a", "timeout a", "result a ok".
inline std::string event_line(const RunEvent& event) {
    // The seed appears only for a shuffled run: "run 3" without one, "run 3 seed 42" with seed 42.
    return std::visit(Overloaded{
                          [](const event::FilteredOut& e) { return "filtered " + std::to_string(e.count); },
                          [](const event::RunStart& e) {
                              return "run " + std::to_string(e.count) +
                                     (e.shuffle_seed ? " seed " + std::to_string(*e.shuffle_seed) : "");
                          },
                          [](const event::TestStart& e) { return "start " + e.descriptor.name; },
                          [](const event::Timeout& e) { return "timeout " + e.descriptor.name; },
                          [](const event::Result& e) {
                              return "result " + e.completion.descriptor.name + " " +
                                     outcome_word(e.completion.outcome);
                          },
                      },
                      event);
}

// Records every event and lets the test react to it on the loop's thread.
class EventLog {
public:
    // Optional. It is called after the event's line is recorded but before the event itself is
    // stored, so result() cannot yet find the completion being reported.
    std::function<void(const RunEvent&)> on_event;

    // The returned handler holds a pointer to this log, so the log must outlive it and stay where
    // it is.
    RunEventHandler handler() {
        return [this](RunEvent event) -> IoStatus {
            lines.push_back(event_line(event));
            if (on_event) on_event(event);
            // Moved last, since both the line and the callback read the event first.
            events.push_back(std::move(event));
            return {};
        };
    }

    // The completion reported for `name`.
    const TestCompletion& result(const std::string& name) const {
        // Gives the first match. The reference points into `events`, so recording another event
        // may invalidate it.
        for (const RunEvent& event : events) {
            if (auto* r = std::get_if<event::Result>(&event); r && r->completion.descriptor.name == name) {
                return r->completion;
            }
        }
        throw std::runtime_error("no result for " + name);
    }

    // Runs parallel to `events`: lines[i] describes events[i]. Neither is guarded by a lock, so
    // read them from on_event or once the run is over.
    std::vector<std::string> lines;
    std::vector<RunEvent> events;
};

// True when `event` is the TestStart/Timeout/Result of `name`.
inline bool is_start(const RunEvent& event, const std::string& name) {
    auto* e = std::get_if<event::TestStart>(&event);
    return e && e->descriptor.name == name;
}
inline bool is_timeout(const RunEvent& event, const std::string& name) {
    auto* e = std::get_if<event::Timeout>(&event);
    return e && e->descriptor.name == name;
}
inline bool is_result(const RunEvent& event, const std::string& name) {
    auto* e = std::get_if<event::Result>(&event);
    return e && e->completion.descriptor.name == name;
}

// A clock that stands still until advanced; advancing wakes a loop that sleeps in the channel.
class ManualClock final : public RunClock {
public:
    TimePoint now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    // Gives a finished entry, or nothing once the manual time has reached `deadline`. Real time
    // plays no part: without a completion or an advance() this blocks forever.
    std::optional<FinishedEntry> receive_until(CompletionChannel& channel, TimePoint deadline) override {
        while (true) {
            {
                std::lock_guard lock(mutex_);
                // Checking the time and registering the channel share one lock, so an advance() is
                // either seen here or finds the channel to wake. A wake that arrives before the
                // receive below begins must be kept by the channel.
                if (now_ >= deadline) break;
                waiting_ = &channel;
            }
            auto completion = channel.receive_until_woken();
            {
                std::lock_guard lock(mutex_);
                waiting_ = nullptr;
            }
            // Nothing received means a wake, so the time is checked again. With a deadline 5 s
            // away, advancing 3 s wakes the loop and it waits again; another 2 s ends it.
            if (completion) return completion;
        }
        // One last look without waiting, so a completion already queued at the deadline is
        // delivered rather than lost to the timeout.
        return channel.try_receive();
    }
    void advance(std::chrono::nanoseconds span) {
        std::lock_guard lock(mutex_);
        now_ += span;
        // Woken while the lock is held, so the receiver cannot deregister the channel between the
        // check and the call.
        if (waiting_) waiting_->wake_receiver();
    }

private:
    std::mutex mutex_;
    // Starts at one hour rather than zero, so times shortly before the start are still positive.
    TimePoint now_{std::chrono::hours(1)};
    // Not owned; set only while receive_until waits, and null otherwise. It holds a single
    // channel, so one receiver at a time.
    CompletionChannel* waiting_ = nullptr;
};

}  // namespace tavu::test::fixture
