// Drives a console report writer the way the console run does, over memory, and checks that every
// operation leaves nothing unflushed. The first output error stops the drive, as it ends a run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "tavu/process/output_stream.hpp"
#include "tavu/records/io_error.hpp"
#include "tavu/records/test_records.hpp"
#include "tavu/report/console_sink.hpp"
#include "tavu/report/pretty_report.hpp"
#include "tavu/report/report_factory.hpp"
#include "tavu/report/report_writer.hpp"
#include "tavu/report/terse_report.hpp"

namespace tavu::test::report_testing {

// Forwards to a MemoryOutput and remembers whether bytes were written since the last flush.
class FlushTrackingOutput final : public OutputStream {
public:
    // Keeps only a reference, so the inner stream must outlive this object.
    explicit FlushTrackingOutput(OutputStream& inner) : inner_(inner) {}
    IoStatus write(std::string_view bytes) override {
        // An empty write leaves nothing to flush and does not count. The mark is set before the
        // inner write, so it stays even if that write fails.
        if (!bytes.empty()) unflushed_ = true;
        return inner_.write(bytes);
    }
    IoStatus flush() override {
        unflushed_ = false;
        return inner_.flush();
    }
    IoStatus write_whole(std::string_view bytes) override {
        if (!bytes.empty()) unflushed_ = true;
        return inner_.write_whole(bytes);
    }
    bool is_terminal() const override { return inner_.is_terminal(); }
    bool unflushed() const { return unflushed_; }

private:
    OutputStream& inner_;
    bool unflushed_ = false;
};

enum class Format { Pretty, Terse };

// The defaults give an uncoloured pretty report on an output that does not fail.
struct DriverSetup {
    Format format = Format::Pretty;
    ReportSettings settings;
    std::string term;  // a terminal type for a terminal sink; empty for the plain sink
    bool show_output = false;
    // Number of bytes the output accepts before it fails; without a value it accepts everything.
    std::optional<std::size_t> fail_after;
};

// Owns the whole chain from the writer through the sink and the flush check to the memory, along
// with the run state a console run would keep. The first error is stored and turns the later
// writer calls into no-ops, so a script can be written straight through and needs to look only at
// finish.
class ReportDriver {
public:
    explicit ReportDriver(const DriverSetup& setup) : memory_(setup.fail_after), tracked_(memory_) {
        // The sink is moved into the writer, so the output is reached from here on only through
        // writer_ or, for uncaptured bytes, through memory_.
        std::unique_ptr<ConsoleSink> sink =
            setup.term.empty() ? make_plain_sink(tracked_) : make_console_sink(tracked_, setup.term);
        writer_ = setup.format == Format::Pretty ? make_pretty_report(std::move(sink), setup.settings)
                                                 : make_terse_report(std::move(sink), setup.settings);
        state_.show_output = setup.show_output;
    }

    void discovery_start() { check([&] { return writer_->on_discovery_start(); }); }
    void discovered(const TestDescriptor& d, std::string_view kind) {
        check([&] { return writer_->on_test_discovered(d, kind); });
    }
    void discovery_finish(const DiscoveryState& listing) {
        check([&] { return writer_->on_discovery_finish(listing); });
    }

    // Only changes the state and writes nothing, so it has to be called before finish to show in
    // the summary.
    void filtered_out(std::uint64_t count) { state_.filtered_out = count; }
    void run_start(std::uint64_t count, std::optional<std::uint64_t> seed = std::nullopt) {
        // Set before the writer is called, because the results that follow are reported together
        // with this state.
        state_.total = count;
        check([&] { return writer_->on_run_start(count, seed); });
    }
    void start(const TestDescriptor& d) { check([&] { return writer_->on_test_start(d); }); }
    void timeout(const TestDescriptor& d) { check([&] { return writer_->on_timeout(d); }); }
    void result(const TestDescriptor& d, const TestOutcome& outcome, std::optional<ExecTime> time = std::nullopt,
                std::string captured = {}) {
        // The writer sees the state as it was before this test: for the first result, passed is
        // still 0. The output may be moved away only afterwards, since the call above still reads
        // it.
        check([&] { return writer_->on_result(d, outcome, time, captured, state_); });
        if (!error_) file_result(d, outcome, std::move(captured));
    }
    // Output of a test running without capture, straight to the stream between report writes.
    void uncaptured(std::string_view bytes) {
        // Goes around the flush check, because these bytes are not the writer's and must not count
        // as its unflushed output.
        if (!error_) (void)memory_.write(bytes);
    }
    // The run's end; gives the run's success, or nothing after an output error.
    std::optional<bool> finish(RunExecTime run_time = RunExecTime{}) {
        // An empty return means an output error and is not the same as false, which means that the
        // report was written but tests failed.
        if (error_) return std::nullopt;
        state_.run_time = run_time;
        RunFinish finish = writer_->on_run_finish(state_);
        if (!finish) {
            error_ = finish.error();
            return std::nullopt;
        }
        EXPECT_FALSE(tracked_.unflushed()) << "run finish left bytes unflushed";
        return *finish;
    }

    const std::string& text() const { return memory_.bytes(); }
    const std::optional<IoError>& error() const { return error_; }
    const ConsoleRunState& state() const { return state_; }

private:
    // Runs one writer call under the two rules of the driver: nothing is called after an error,
    // and a successful call must have flushed all it wrote. After a failed call the flush is not
    // checked.
    template <class Operation>
    void check(Operation operation) {
        if (error_) return;
        IoStatus status = operation();
        if (!status) {
            error_ = status.error();
            return;
        }
        EXPECT_FALSE(tracked_.unflushed()) << "an operation left bytes unflushed";
    }

    // What the console run does with a finished test after the writer has seen it.
    void file_result(const TestDescriptor& d, const TestOutcome& outcome, std::string captured) {
        // Each outcome raises one counter and, except for a measured benchmark, stores the test
        // with its output in the list for that outcome.
        std::visit(Overloaded{
                       [&](const outcome::Passed&) {
                           ++state_.passed;
                           state_.successes.push_back({d, std::move(captured)});
                       },
                       [&](const outcome::Failed&) {
                           ++state_.failed;
                           state_.failures.push_back({d, std::move(captured)});
                       },
                       [&](const outcome::FailedWithMessage& failed) {
                           ++state_.failed;
                           // The note follows the output directly, so the output has to end in a
                           // line feed for the note to get its own line.
                           state_.failures.push_back({d, std::move(captured) + "note: " + failed.message});
                       },
                       [&](const outcome::Ignored&) {
                           ++state_.ignored;
                           state_.ignored_tests.push_back({d, std::move(captured)});
                       },
                       [&](const outcome::Measured&) { ++state_.measured; },
                       [&](const outcome::TimeLimitExceeded&) {
                           // Counts as a failure but goes to its own list, which lets a report
                           // treat it differently from the tests in failures.
                           ++state_.failed;
                           state_.time_failures.push_back({d, std::move(captured)});
                       },
                   },
                   outcome);
    }

    // The order of these members matters. tracked_ refers to memory_, and the sink inside writer_
    // refers to tracked_, so they are built in this order and destroyed in reverse.
    MemoryOutput memory_;
    FlushTrackingOutput tracked_;
    std::unique_ptr<ReportWriter> writer_;
    ConsoleRunState state_;
    std::optional<IoError> error_;
};

inline TestDescriptor named(std::string name) {
    TestDescriptor d;
    d.name = std::move(name);
    return d;
}

// Sets only the descriptor; the caller still has to report the Ignored outcome itself.
inline TestDescriptor ignored_test(std::string name, std::optional<std::string> reason) {
    TestDescriptor d = named(std::move(name));
    d.ignore = true;
    d.ignore_message = std::move(reason);
    return d;
}

inline TestDescriptor hardware_test() {
    return ignored_test("generated_compute_exchange_graph_runs_end_to_end", "requires exclusive access to a physical K7Q5");
}

// The padding takes effect through the name_width of the settings, which the test sets.
inline TestDescriptor benchmark(std::string name) {
    TestDescriptor d = named(std::move(name));
    d.name_pad = NamePad::PadRight;
    return d;
}

inline ExecTime millis(std::uint64_t ms) { return ExecTime{Duration::from_millis(ms)}; }

// Every possible point of an output failure: the error comes back and nothing is written after it.
using ScriptedRun = std::function<std::optional<bool>(ReportDriver&)>;

// Runs once without a limit to learn the full text, then once for each shorter length. The setup
// must come without fail_after, and is taken by value because the loop changes it.
inline void expect_error_at_every_cut(DriverSetup setup, const ScriptedRun& run) {
    ReportDriver whole(setup);
    run(whole);
    ASSERT_FALSE(whole.error().has_value());
    // Stops one short of the full size, since an output that accepts every byte would not fail.
    for (std::size_t cut = 0; cut < whole.text().size(); ++cut) {
        setup.fail_after = cut;
        ReportDriver d(setup);
        // The script must return what finish gives it, or the error would not show here.
        EXPECT_FALSE(run(d).has_value()) << "cut at " << cut;
        ASSERT_TRUE(d.error().has_value()) << "cut at " << cut;
        EXPECT_EQ(d.error()->kind(), IoErrorKind::BrokenPipe);
        // Exactly the first cut bytes must be there: with a cut at 5, the first five characters of
        // the full text and nothing from a later call.
        EXPECT_EQ(d.text(), whole.text().substr(0, cut));
    }
}

}  // namespace tavu::test::report_testing
