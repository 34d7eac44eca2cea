// Drives a report writer through a run or a listing over memory, keeping the counters the way the
// console run keeps them, so tests can compare the writer's whole output.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "tavu/process/output_stream.hpp"
#include "tavu/report/console_sink.hpp"
#include "tavu/report/report_writer.hpp"

namespace tavu::test::testing_support {

// This name and HARDWARE_SOURCE are spelled out again inside HARDWARE_PANIC_REPORT, because a
// string_view constant can't be joined to a literal. Change them together.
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
    // The columns cover the name: start 4 plus its 48 characters gives end 52.
    d.start_line = 5;
    d.start_col = 4;
    d.end_line = 5;
    d.end_col = 52;
    d.kind = TestKind::Integration;
    return d;
}

// The hardware test as "--include-ignored" runs it.
inline TestDescriptor hardware_test_run() {
    // Clears the mark but leaves ignore_message set, the state select_tests leaves behind when it
    // includes ignored tests.
    TestDescriptor d = hardware_test();
    d.ignore = false;
    return d;
}

inline TestDescriptor named_test(std::string name, TestKind kind = TestKind::Unit) {
    TestDescriptor d;
    d.name = std::move(name);
    d.source_file = "src/lib.cpp";
    d.start_line = 10;
    d.start_col = 1;
    d.end_line = 10;
    d.end_col = 20;
    d.kind = kind;
    return d;
}

// `nanos` is the part below one second: 1.5 s is exec_time(1, 500'000'000).
inline std::optional<ExecTime> exec_time(std::uint64_t secs, std::uint32_t nanos) {
    return ExecTime{Duration{secs, nanos}};
}

// For a run, call start(), then test() for each test, then finish(); for a listing, call list()
// for each entry. The void methods use ASSERT_TRUE, which leaves that method but not the calling
// test, so later calls still run after a failure.
class WriterRun {
public:
    using Factory = std::unique_ptr<ReportWriter> (*)(std::unique_ptr<ConsoleSink>);

    explicit WriterRun(Factory factory, bool show_output = false, std::optional<std::size_t> fail_after = {})
        : out_(fail_after), writer_(factory(make_plain_sink(out_))) {
        state_.show_output = show_output;
    }
    // Declaring these also suppresses the implicit moves, so out_ keeps the address it had when
    // the sink was built on it.
    WriterRun(const WriterRun&) = delete;
    WriterRun& operator=(const WriterRun&) = delete;

    ReportWriter& writer() { return *writer_; }
    const std::string& output() const { return out_.bytes(); }

    void start(std::uint64_t count, std::optional<std::uint64_t> seed = {}, std::uint64_t filtered_out = 0) {
        // on_run_start gets just the count and seed. These two reach the writer through state_,
        // with each result and at the finish.
        state_.filtered_out = filtered_out;
        state_.total = count;
        ASSERT_TRUE(writer_->on_run_start(count, seed));
    }

    // Start and result of one test; `long_running` adds the long-running notice between them.
    void test(const TestDescriptor& descriptor, const TestOutcome& outcome, std::optional<ExecTime> time = {},
              std::string_view captured = {}, bool long_running = false) {
        ASSERT_TRUE(writer_->on_test_start(descriptor));
        if (long_running) {
            ASSERT_TRUE(writer_->on_timeout(descriptor));
        }
        // The writer sees the counters as they stood before this test: on the third test after two
        // passes, `passed` is still 2. Counting first would shift every number it derives from
        // them.
        ASSERT_TRUE(writer_->on_result(descriptor, outcome, time, captured, state_));
        // All three failure outcomes share one counter. There is no catch-all, so a new
        // alternative without a handler here should stop the build.
        std::visit(Overloaded{
                       [&](const outcome::Passed&) { ++state_.passed; },
                       [&](const outcome::Failed&) { ++state_.failed; },
                       [&](const outcome::FailedWithMessage&) { ++state_.failed; },
                       [&](const outcome::Ignored&) { ++state_.ignored; },
                       [&](const outcome::Measured&) { ++state_.measured; },
                       [&](const outcome::TimeLimitExceeded&) { ++state_.failed; },
                   },
                   outcome);
    }

    // Returns whether the writer reported the run as a success.
    bool finish(Duration run_time) {
        state_.run_time = RunExecTime{run_time};
        RunFinish finished = writer_->on_run_finish(state_);
        // EXPECT rather than ASSERT, since ASSERT's bare return does not compile in a function
        // returning bool. A writer error therefore fails the test and also returns false.
        EXPECT_TRUE(finished.has_value());
        return finished.has_value() && *finished;
    }

    void list(const TestDescriptor& descriptor, std::string_view kind) {
        ASSERT_TRUE(writer_->on_test_discovered(descriptor, kind));
        // Any kind other than "benchmark" counts as a test. `ignored` overlaps both counters: an
        // ignored benchmark raises `benchmarks` and `ignored`.
        if (kind == "benchmark") {
            ++discovery_.benchmarks;
        } else {
            ++discovery_.tests;
        }
        if (descriptor.ignore) ++discovery_.ignored;
    }
    DiscoveryState& discovery() { return discovery_; }

private:
    // Must stay above writer_: members are built in this order and destroyed in reverse, so the
    // output exists before the sink and outlives it.
    MemoryOutput out_;
    std::unique_ptr<ReportWriter> writer_;
    ConsoleRunState state_;
    DiscoveryState discovery_;
};

}  // namespace tavu::test::testing_support
