// The console's handler of run events: what reaches the writer, the run state and the log file, in
// which order, and where an output error stops it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console_events.hpp"
#include "report/report_writer_base.hpp"
#include "runner/tests/support/report_driver.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test {
namespace {

using report_testing::named;

// Records each call with the failed count the state held at that moment; the call numbered
// `fail_at` fails.
class RecordingWriter final : public ReportWriterBase {
public:
    // The position counts from 0 over all calls, whatever their kind; without it every call
    // succeeds.
    explicit RecordingWriter(std::optional<std::size_t> fail_at = std::nullopt) : fail_at_(fail_at) {}

    IoStatus on_run_start(std::uint64_t count, std::optional<std::uint64_t> seed) override {
        // A run of 2 tests with seed 42 is recorded as "run_start 2 seed 42"; without a seed the
        // last part is left out.
        return record("run_start " + std::to_string(count) + (seed ? " seed " + std::to_string(*seed) : ""));
    }
    IoStatus on_test_start(const TestDescriptor& d) override { return record("test_start " + d.name); }
    IoStatus on_timeout(const TestDescriptor& d) override { return record("timeout " + d.name); }
    IoStatus on_result(const TestCompletion& c, const ConsoleRunState& state) override {
        // state.failed is read during the call, so the recorded text shows whether the handler had
        // already counted this result.
        return record("result " + c.descriptor.name + (c.exec_time ? " <" + to_string(*c.exec_time) + ">" : "") + " [" +
                      c.captured_output.to_string() + "] failed before: " + std::to_string(state.failed));
    }

    std::vector<std::string> calls;

private:
    IoStatus record(std::string call) {
        // Recorded before the failure is decided, so the failing call appears in the list as well.
        calls.push_back(std::move(call));
        // size() - 1 is the index of the call just added: with fail_at 1 the first call passes and
        // the second fails. EPIPE is what the tests later see as BrokenPipe.
        if (fail_at_ && calls.size() - 1 == *fail_at_) return io_failure(IoError::from_errno(EPIPE));
        return {};
    }

    std::optional<std::size_t> fail_at_;
};

// Wraps a finished test into the event the handler takes. Without a time the completion carries
// none, and the recorded text has no "<...>" part.
RunEvent result(std::string name, TestOutcome outcome, std::string captured,
                std::optional<ExecTime> time = std::nullopt) {
    return event::Result{TestCompletion{0, named(std::move(name)), std::move(outcome), time, std::move(captured)}};
}

TEST(ConsoleEvents, EachEventReachesTheWriterBeforeTheStateCountsIt) {
    RecordingWriter writer;
    ConsoleRunState state;
    ConsoleEvents events(writer, state, nullptr);
    // The list's elements are const, so the loop variable is a copy, which can then be moved into
    // the handler.
    for (RunEvent event : {RunEvent{event::FilteredOut{3}}, RunEvent{event::RunStart{2, 42}},
                           RunEvent{event::TestStart{named("a")}}, RunEvent{event::Timeout{named("a")}},
                           result("a", outcome::FailedWithMessage{"why"}, "out\n", ExecTime{Duration{1, 0}}),
                           result("b", outcome::Failed{}, "")}) {
        ASSERT_TRUE(events(std::move(event)));
    }
    // Six events give five calls: FilteredOut changes the state but does not reach the writer.
    // Test a sees 0 failures and b sees 1, so a result is counted after its writer call.
    EXPECT_EQ(writer.calls,
              (std::vector<std::string>{"run_start 2 seed 42", "test_start a", "timeout a",
                                        "result a <1.000s> [out\n] failed before: 0", "result b [] failed before: 1"}));
    EXPECT_EQ(state.filtered_out, 3u);
    EXPECT_EQ(state.total, 2u);
    EXPECT_EQ(state.failed, 2u);
    ASSERT_EQ(state.failures.size(), 2u);
    // The writer got the captured bytes as they were; the state keeps them with the note after them.
    EXPECT_EQ(state.failures[0].captured_output, "out\nnote: why");
    // A plain Failed carries no message, so no note is added to the empty output.
    EXPECT_EQ(state.failures[1].captured_output, "");
}

TEST(ConsoleEvents, AWriterErrorIsReturnedAndTheResultIsNotCounted) {
    // Call 0 is the run start and succeeds; call 1 is the result and fails.
    RecordingWriter writer(1);
    ConsoleRunState state;
    ConsoleEvents events(writer, state, nullptr);
    ASSERT_TRUE(events(event::RunStart{1, std::nullopt}));
    const IoStatus status = events(result("a", outcome::Passed{}, "out\n"));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), IoErrorKind::BrokenPipe);
    // The handler returns before counting, so a result that could not be shown appears neither in
    // the number nor in the list of successes.
    EXPECT_EQ(state.passed, 0u);
    EXPECT_TRUE(state.successes.empty());
}

TEST(ConsoleEvents, TheLogLineIsWrittenBeforeTheWriterSeesTheResult) {
    TempDirectory directory;
    const std::string path = directory.path("run.log");
    Result<LogFile, IoError> log = LogFile::create(path);
    ASSERT_TRUE(log.has_value());
    // The very first writer call fails. The log line can then be in the file only if it was
    // written before that call.
    RecordingWriter writer(0);
    ConsoleRunState state;
    ConsoleEvents events(writer, state, &*log);
    EXPECT_FALSE(events(result("a", outcome::Passed{}, "", ExecTime{Duration{0, 125'000'000}})));
    // The log is still open here, so the line must have reached the file without waiting for a
    // close. 125,000,000 nanoseconds are printed as 0.125s.
    EXPECT_EQ(TempDirectory::contents(path), "ok a <0.125s>\n");
}

TEST(ConsoleEvents, ALogErrorStopsTheResultBeforeTheWriter) {
    // Linux lets /dev/full be opened but fails writes to it with "no space left", so the error
    // arises at the log line and not at creation.
    Result<LogFile, IoError> full = LogFile::create("/dev/full");
    ASSERT_TRUE(full.has_value());
    RecordingWriter writer;
    ConsoleRunState state;
    ConsoleEvents events(writer, state, &*full);
    const IoStatus status = events(result("a", outcome::Passed{}, ""));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), IoErrorKind::StorageFull);
    // With no call recorded and nothing counted, the log error is shown to end the handling before
    // both later steps.
    EXPECT_TRUE(writer.calls.empty());
    EXPECT_EQ(state.passed, 0u);
}

}  // namespace
}  // namespace tavu::test
