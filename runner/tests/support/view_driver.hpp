// Drives a view writer (the HTML report, the trace file) as the console run does, through the
// console's own event handler, with a clock moved by hand so that every time in the view is known.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "console/console_events.hpp"
#include "output/console_sink.hpp"
#include "report/report_factory.hpp"
#include "report/report_writer.hpp"
#include "report/run_timeline.hpp"
#include "runner/tests/support/run_fixture.hpp"

namespace tavu::test::view_testing {

using MakeView = std::unique_ptr<ReportWriter> (*)(std::unique_ptr<ConsoleSink>, const RunIdentity&, ReportClock);

class ViewDriver {
public:
    explicit ViewDriver(MakeView make, RunIdentity run = {"suite", {"./suite", "--test-threads", "2"}},
                        std::optional<std::size_t> fail_after = std::nullopt)
        : writer_(make(std::make_unique<MemorySink>(text_, fail_after), run, [this] { return now_; })),
          events_(*writer_, state_, nullptr) {}
    ViewDriver(const ViewDriver&) = delete;
    ViewDriver& operator=(const ViewDriver&) = delete;

    // Moves the clock on by `micros` microseconds.
    ViewDriver& after(std::uint64_t micros) {
        now_ += std::chrono::microseconds(micros);
        return *this;
    }
    void run_start(std::uint64_t count, std::optional<std::uint64_t> seed = std::nullopt,
                   std::uint64_t filtered_out = 0) {
        send(event::FilteredOut{filtered_out});
        send(event::RunStart{count, seed});
    }
    void start(const TestDescriptor& d) { send(event::TestStart{d}); }
    void timeout(const TestDescriptor& d) { send(event::Timeout{d}); }
    void result(const TestDescriptor& d, const TestOutcome& outcome, CapturedOutput captured = {},
                std::optional<std::string> panic_message = std::nullopt) {
        TestCompletion completion{0, d, outcome, std::nullopt, std::move(captured)};
        completion.details.panic_message = std::move(panic_message);
        send(event::Result{std::move(completion)});
    }
    // Everything a finished test tells, retries and how it ended included.
    void completion(TestCompletion completion) { send(event::Result{std::move(completion)}); }
    // The run's end after `run_micros`; the first output error of the run when there was one.
    std::optional<IoError> finish(std::uint64_t run_micros) {
        if (error_) return error_;
        state_.run_time = RunExecTime{Duration::from_nanos(run_micros * 1000)};
        RunFinish finished = writer_->on_run_finish(state_);
        if (!finished) error_ = finished.error();
        return error_;
    }

    const std::string& text() const { return text_; }

private:
    void send(RunEvent event) {
        if (error_) return;
        if (IoStatus status = events_(std::move(event)); !status) error_ = status.error();
    }

    std::string text_;
    std::chrono::steady_clock::time_point now_{};
    std::unique_ptr<ReportWriter> writer_;
    ConsoleRunState state_;
    ConsoleEvents events_;
    std::optional<IoError> error_;
};

// A test declared at src/lib.cpp:LINE:5.
inline TestDescriptor declared(std::string name, std::uint64_t line = 10) {
    TestDescriptor d = fixture::descriptor(std::move(name));
    d.source_file = "src/lib.cpp";
    d.start_line = line;
    d.start_col = 5;
    return d;
}

// One run of every kind of event on two lanes, in steps of 100 µs, that both views are checked with:
//   lane 1: passes 0-100, ignored 100-100, slow 200-300 (long-running warning at 250),
//           stopped 300- (no result: it ends with the run, at 600)
//   lane 2: fails 0-200 (output, panic message), bench 400-500 (measured)
inline void drive_scripted_run(ViewDriver& run) {
    const TestDescriptor passes = declared("passes", 1), fails = declared("parser::fails", 2);
    TestDescriptor ignored = declared("ignored", 3);
    ignored.ignore = true;
    ignored.ignore_message = "needs a card";
    const TestDescriptor slow = declared("slow", 4), stopped = declared("stopped", 5), bench = declared("bench", 6);
    run.run_start(6, 42, 3);
    run.start(passes);
    run.start(fails);
    run.after(100).result(passes, outcome::Passed{});
    run.start(ignored);
    run.result(ignored, outcome::Ignored{});
    run.after(100).result(fails, outcome::Failed{}, "\nthread 'parser::fails' panicked at src/lib.cpp:2:9:\nboom\n",
                          "boom");
    run.start(slow);
    run.after(50).timeout(slow);
    run.after(50).result(slow, outcome::Passed{});
    run.start(stopped);
    run.after(100).start(bench);
    run.after(100).result(bench, outcome::Measured{BenchSummary{1000, 250, 200, 300, 40}});
    run.after(100);
}

// A run with retries stopped by a signal, in steps of 100 µs:
//   lane 1: flaky 0-100 (passed on its second attempt), never_passes 100-200 (failed 3 attempts),
//           times_out 200-300 (cut at its time limit)
//   lane 2: crashes 0-150 (its process died), stopped 150-300 (the run ended before it finished)
inline void drive_retried_run(ViewDriver& run) {
    using fixture::completed;
    using fixture::failed_attempt;
    const TestDescriptor flaky = declared("flaky", 1), never_passes = declared("never_passes", 2),
                         times_out = declared("times_out", 3), crashes = declared("crashes", 4),
                         stopped = declared("stopped", 5);
    run.run_start(6);
    run.start(flaky);
    run.start(crashes);
    run.after(100).completion(completed(flaky, outcome::Passed{}, "", std::nullopt, EndedBy::Body,
                                        {failed_attempt(outcome::Failed{}, "first try\n", "not ready")}));
    run.start(never_passes);
    run.after(50).completion(completed(crashes, outcome::FailedWithMessage{std::string(fixture::SEGFAULT)},
                                       "before the crash\n", std::nullopt, EndedBy::Crash));
    run.start(stopped);
    run.after(50).completion(completed(never_passes, outcome::Failed{}, "attempt 3\n", "still broken", EndedBy::Body,
                                       {failed_attempt(outcome::Failed{}, "attempt 1\n", "still broken"),
                                        failed_attempt(outcome::Failed{}, "attempt 2\n", "still broken")}));
    run.start(times_out);
    run.after(100).completion(completed(times_out, outcome::FailedWithMessage{std::string(fixture::TIMED_OUT)},
                                        "waiting\n", std::nullopt, EndedBy::TimeLimit));
    run.completion(completed(stopped, outcome::FailedWithMessage{std::string(fixture::STOPPED)}, "half done\n",
                             std::nullopt, EndedBy::RunEnd));
}

// The scripted runs both views are checked with, by the name of their goldens, and when each ends.
struct ScriptedView {
    const char* name;
    void (*drive)(ViewDriver&);
    std::uint64_t run_micros;
};
inline constexpr ScriptedView SCRIPTED_VIEWS[] = {
    {"scripted_run", drive_scripted_run, 600},
    {"retried_run", drive_retried_run, 300},
};

}  // namespace tavu::test::view_testing
