// When each test of a run started and ended, and on which lane: one lane per test running at the
// same time. Read from a clock as the start and result events reach the writers, on the main thread:
// a test's start event comes before its thread exists and its result after it sent its completion,
// so the next test on a lane never starts before the last one there ended. And how both views show
// a finished test.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/clock_span.hpp"
#include "records/duration.hpp"
#include "records/test_completion.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"

namespace tavu::test {

using ReportClock = std::function<std::chrono::steady_clock::time_point()>;

// One test's place on the timeline; times from the start of the run.
struct TimelineSpan {
    std::size_t lane = 0;
    Duration start;
    Duration end;
    std::optional<Duration> warned;  // when it was reported as long-running
};

// The reports' unit of time on a timeline. Rounding every time down keeps bars that touched from
// overlapping.
inline std::uint64_t whole_microseconds(Duration time) { return time.secs * 1'000'000 + time.nanos / 1'000; }

// How the views show a finished test: by its outcome, unless the runner cut it short. A test the run
// ended before it finished is shown as one that did not finish, as the tests left running are.
// In the order of the page's outcome codes.
enum class ViewOutcome { Passed, Failed, Ignored, Measured, TimeLimitExceeded, Unfinished };
ViewOutcome view_outcome(const TestOutcome& outcome, EndedBy ended_by);

class RunTimeline {
public:
    explicit RunTimeline(ReportClock clock) : clock_(std::move(clock)) {}

    // The origin of every time.
    void run_started() { origin_ = clock_(); }
    void test_started(const TestDescriptor& descriptor);
    // The running test's lane and the warning's time; nothing when no test of that name runs.
    std::optional<TimelineSpan> test_warned(const TestDescriptor& descriptor);
    // The finished test's span; a test that never started gets an empty span on lane 0.
    TimelineSpan test_finished(const TestDescriptor& descriptor);
    // The tests still running (a run that stopped early), each ending now, in lane order.
    std::vector<std::pair<std::string, TimelineSpan>> still_running();
    // Lanes used so far: the most tests that ran at once.
    std::size_t lane_count() const { return lanes_.size(); }
    Duration now() const { return duration_of(clock_() - origin_); }

private:
    struct Running {
        std::string name;
        TimelineSpan span;
    };
    // The lane of the running test of that name, if any.
    std::optional<std::size_t> lane_of(const std::string& name) const;

    ReportClock clock_;
    std::chrono::steady_clock::time_point origin_{};
    std::vector<std::optional<Running>> lanes_;  // a lane is free when empty
};

}  // namespace tavu::test
