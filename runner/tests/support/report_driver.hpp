// Drives a report writer the way the console run does: the factory's writer over memory, events
// through the console's own event handler, which keeps the run state. Checks that every operation
// leaves nothing unflushed; the first output error stops the drive, as it ends a run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_events.hpp"
#include "console/list_console.hpp"
#include "options/run_options.hpp"
#include "output/console_sink.hpp"
#include "records/captured_output.hpp"
#include "records/duration.hpp"
#include "records/io_error.hpp"
#include "records/test_body.hpp"
#include "records/test_case.hpp"
#include "records/test_completion.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"
#include "report/report_factory.hpp"
#include "report/report_writer.hpp"
#include "report/terminal_colors.hpp"
#include "runner/tests/support/run_fixture.hpp"

namespace tavu::test::report_testing {

inline constexpr std::string_view HARDWARE_TEST_NAME = "generated_compute_exchange_graph_runs_end_to_end";
inline constexpr std::string_view HARDWARE_IGNORE_REASON = "requires exclusive access to a physical K7Q5";
inline constexpr std::string_view HARDWARE_SOURCE = "crates/tavu-runtime/tests/hardware_e2e.cpp";
// What the worker captures when the K7Q5 runner exits with status 1.
inline constexpr std::string_view HARDWARE_PANIC_REPORT =
    "\nthread 'generated_compute_exchange_graph_runs_end_to_end' (1234) panicked at "
    "crates/tavu-runtime/tests/hardware_e2e.cpp:9:5:\n"
    "K7Q5 test runner failed with exit status: 1\n"
    "note: run with `TAVU_BACKTRACE=1` environment variable to display a backtrace\n";

// The suite's one table entry.
inline TestDescriptor hardware_test() {
    TestDescriptor d;
    d.name = std::string(HARDWARE_TEST_NAME);
    d.ignore = true;
    d.ignore_message = std::string(HARDWARE_IGNORE_REASON);
    d.source_file = std::string(HARDWARE_SOURCE);
    d.start_line = 5;
    d.start_col = 4;
    d.end_line = 5;
    d.end_col = 52;
    d.kind = TestKind::Integration;
    return d;
}

// The hardware test as "--include-ignored" runs it.
inline TestDescriptor hardware_test_run() {
    TestDescriptor d = hardware_test();
    d.ignore = false;
    return d;
}

// A test declared at src/lib.cpp:10:1.
inline TestDescriptor named(std::string name, TestKind kind = TestKind::Unit) {
    TestDescriptor d = fixture::descriptor(std::move(name));
    d.source_file = "src/lib.cpp";
    d.start_col = 1;
    d.kind = kind;
    return d;
}

inline TestDescriptor ignored_test(std::string name, std::optional<std::string> reason) {
    TestDescriptor d = named(std::move(name));
    d.ignore = true;
    d.ignore_message = std::move(reason);
    return d;
}

inline TestDescriptor benchmark(std::string name) {
    TestDescriptor d = named(std::move(name));
    d.name_pad = NamePad::PadRight;
    return d;
}

inline ExecTime millis(std::uint64_t ms) { return ExecTime{Duration::from_millis(ms)}; }
inline ExecTime exec_time(std::uint64_t secs, std::uint32_t nanos) { return ExecTime{Duration{secs, nanos}}; }

struct DriverSetup {
    ReportFormat format = ReportFormat::Pretty;
    // When set, the writer of that format's report file for a program of this name, not the console's.
    std::optional<std::string> file_of_program;
    ReportSettings settings;
    std::string term;  // the terminal entry whose colours the sink carries; none when empty or unknown
    bool show_output = false;
    std::optional<std::size_t> fail_after;
};

class ReportDriver {
public:
    explicit ReportDriver(const DriverSetup& setup)
        : writer_(setup.file_of_program
                      ? make_file_writer(setup.format, memory_sink(setup), setup.settings, *setup.file_of_program)
                      : make_run_writer(setup.format, memory_sink(setup), setup.settings)),
          events_(*writer_, state_, nullptr) {
        state_.show_output = setup.show_output;
    }
    ReportDriver(const ReportDriver&) = delete;
    ReportDriver& operator=(const ReportDriver&) = delete;

    void filtered_out(std::uint64_t count) { send(event::FilteredOut{count}); }
    void run_start(std::uint64_t count, std::optional<std::uint64_t> seed = std::nullopt) {
        send(event::RunStart{count, seed});
    }
    void start(const TestDescriptor& d) { send(event::TestStart{d}); }
    void timeout(const TestDescriptor& d) { send(event::Timeout{d}); }
    void result(const TestDescriptor& d, const TestOutcome& outcome, std::optional<ExecTime> time = std::nullopt,
                CapturedOutput captured = {}) {
        send(event::Result{TestCompletion{0, d, outcome, time, std::move(captured)}});
    }
    // Everything a finished test tells, retries and how it ended included.
    void completion(TestCompletion completion) { send(event::Result{std::move(completion)}); }
    // Start and result of one test; `long_running` adds the long-running notice between them.
    void test(const TestDescriptor& d, const TestOutcome& outcome, std::optional<ExecTime> time = std::nullopt,
              CapturedOutput captured = {}, bool long_running = false) {
        start(d);
        if (long_running) timeout(d);
        result(d, outcome, time, std::move(captured));
    }
    // Output of a test running without capture, straight to the stream between report writes.
    void uncaptured(std::string_view bytes) {
        if (!error_) text_ += bytes;
    }
    // The run's end; gives the run's success, or nothing after an output error.
    std::optional<bool> finish(RunExecTime run_time = RunExecTime{}) {
        if (error_) return std::nullopt;
        state_.run_time = run_time;
        RunFinish finish = writer_->on_run_finish(state_);
        if (!finish) {
            error_ = finish.error();
            return std::nullopt;
        }
        EXPECT_FALSE(sink_->unflushed()) << "run finish left bytes unflushed";
        return *finish;
    }

    const std::string& text() const { return text_; }
    const std::optional<IoError>& error() const { return error_; }
    const ConsoleRunState& state() const { return state_; }

private:
    std::unique_ptr<ConsoleSink> memory_sink(const DriverSetup& setup) {
        auto sink = std::make_unique<MemorySink>(text_, setup.fail_after, read_terminal_colors(setup.term));
        sink_ = sink.get();
        return sink;
    }

    void send(RunEvent event) {
        if (error_) return;
        IoStatus status = events_(std::move(event));
        if (!status) {
            error_ = status.error();
            return;
        }
        EXPECT_FALSE(sink_->unflushed()) << "an operation left bytes unflushed";
    }

    std::string text_;
    MemorySink* sink_ = nullptr;  // owned by the writer
    std::unique_ptr<ReportWriter> writer_;
    ConsoleRunState state_;
    ConsoleEvents events_;
    std::optional<IoError> error_;
};

// Every possible point of an output failure: the error comes back and nothing is written after it.
using ScriptedRun = std::function<std::optional<bool>(ReportDriver&)>;

inline void expect_error_at_every_cut(DriverSetup setup, const ScriptedRun& run) {
    ReportDriver whole(setup);
    run(whole);
    ASSERT_FALSE(whole.error().has_value());
    for (std::size_t cut = 0; cut < whole.text().size(); ++cut) {
        setup.fail_after = cut;
        ReportDriver d(setup);
        EXPECT_FALSE(run(d).has_value()) << "cut at " << cut;
        ASSERT_TRUE(d.error().has_value()) << "cut at " << cut;
        EXPECT_EQ(d.error()->kind(), IoErrorKind::BrokenPipe);
        EXPECT_EQ(d.text(), whole.text().substr(0, cut));
    }
}

using fixture::completed;
using fixture::failed_attempt;
using fixture::SEGFAULT;
using fixture::STOPPED;
using fixture::TIMED_OUT;

// A run with retries (TAVU_TEST_RETRIES) stopped by a signal: tests that passed on their second and
// third attempts, one that never passed, one cut short each way, with and without output, and one
// plain pass. 10 tests were to run; 2 never started.
inline std::optional<bool> retried_and_cut_run(ReportDriver& d) {
    d.run_start(10);
    const auto test = [&](TestCompletion completion) {
        d.start(completion.descriptor);
        d.completion(std::move(completion));
    };
    TestCompletion flaky_once =
        completed(named("retry::flaky_once"), outcome::Passed{}, "second try passes\n", std::nullopt, EndedBy::Body,
                  {failed_attempt(outcome::Failed{}, "first try\n", "assertion failed: ready")});
    flaky_once.exec_time = millis(12);
    flaky_once.details.elapsed = Duration::from_millis(12);
    test(std::move(flaky_once));
    test(completed(named("retry::flaky_twice"), outcome::Passed{}, "", std::nullopt, EndedBy::Body,
                   {failed_attempt(outcome::FailedWithMessage{std::string(TIMED_OUT)}, "waiting for the card\n",
                                   std::nullopt, EndedBy::TimeLimit),
                    failed_attempt(outcome::Failed{}, "", "left: 1\nright: 2")}));
    test(completed(named("retry::never_passes"), outcome::Failed{}, "attempt 3\n", "still broken", EndedBy::Body,
                   {failed_attempt(outcome::Failed{}, "attempt 1\n", "still broken"),
                    failed_attempt(outcome::FailedWithMessage{std::string(SEGFAULT)}, "attempt 2\n", std::nullopt,
                                   EndedBy::Crash)}));
    test(completed(named("cut::times_out"), outcome::FailedWithMessage{std::string(TIMED_OUT)}, "waiting\n",
                   std::nullopt, EndedBy::TimeLimit));
    test(completed(named("cut::crashes"), outcome::FailedWithMessage{std::string(SEGFAULT)}, "", std::nullopt,
                   EndedBy::Crash));
    test(completed(named("plain::passes"), outcome::Passed{}, "plain output\n"));
    test(completed(named("cut::stopped"), outcome::FailedWithMessage{std::string(STOPPED)}, "half done\n", std::nullopt,
                   EndedBy::RunEnd));
    test(completed(named("cut::stopped_quietly"), outcome::FailedWithMessage{std::string(STOPPED)}, "", std::nullopt,
                   EndedBy::RunEnd));
    return d.finish(RunExecTime{Duration::from_millis(2500)});
}

using fixture::bench;
using fixture::passing;
using fixture::table;

// A benchmark body for listings, which never run it.
inline BodyResult idle(BenchContext&) { return BodyResult::success(); }

// A listing by the console's list_console, over memory.
struct Listing {
    IoStatus status;
    std::string text;
};

inline Listing list_to_memory(const RunOptions& options, std::vector<TestCase> tests,
                              std::optional<std::size_t> fail_after = std::nullopt) {
    Listing listing;
    listing.status = list_console(options, std::move(tests), std::make_unique<MemorySink>(listing.text, fail_after));
    return listing;
}

inline RunOptions in_format(ReportFormat format) {
    RunOptions options;
    options.format = format;
    return options;
}

}  // namespace tavu::test::report_testing
