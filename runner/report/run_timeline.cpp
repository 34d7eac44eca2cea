/*
 * Gives each running test the lowest free lane and stamps its start, warning and end with the
 * clock's time since run_started. A test takes its lane in test_started, is found by name while it
 * runs, and gives the lane up in test_finished or still_running, so that later tests reuse it. The
 * list of lanes never shrinks, which makes its size the peak number of tests running at once.
 * Apart from this, view_outcome turns an outcome and the way the test ended into what the views
 * show.
 */
#include "report/run_timeline.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "base/overloaded.hpp"

namespace tavu::test {

ViewOutcome view_outcome(const TestOutcome& outcome, EndedBy ended_by) {
    // How the test ended outranks its outcome: the outcome is looked at only for Body. A test
    // ended by RunEnd is Unfinished whatever its outcome says.
    switch (ended_by) {
        case EndedBy::Body: break;
        case EndedBy::TimeLimit: return ViewOutcome::TimeLimitExceeded;
        case EndedBy::Crash: return ViewOutcome::Failed;
        case EndedBy::RunEnd: return ViewOutcome::Unfinished;
    }
    return std::visit(Overloaded{
                          [](const outcome::Passed&) { return ViewOutcome::Passed; },
                          [](const outcome::Failed&) { return ViewOutcome::Failed; },
                          [](const outcome::FailedWithMessage&) { return ViewOutcome::Failed; },
                          [](const outcome::Ignored&) { return ViewOutcome::Ignored; },
                          [](const outcome::Measured&) { return ViewOutcome::Measured; },
                          [](const outcome::TimeLimitExceeded&) { return ViewOutcome::TimeLimitExceeded; },
                      },
                      outcome);
}

std::optional<std::size_t> RunTimeline::lane_of(const std::string& name) const {
    // Lanes are as many as the run's threads, so a look through them costs little.
    for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
        if (lanes_[lane] && lanes_[lane]->name == name) return lane;
    }
    return std::nullopt;
}

void RunTimeline::test_started(const TestDescriptor& descriptor) {
    // With lanes 0 and 2 busy the test goes to lane 1; with 0 to 2 busy, an empty lane 3 is added
    // and taken.
    auto free = std::find_if(lanes_.begin(), lanes_.end(), [](const auto& lane) { return !lane.has_value(); });
    if (free == lanes_.end()) free = lanes_.emplace(lanes_.end());
    const auto lane = static_cast<std::size_t>(free - lanes_.begin());
    const Duration start = now();
    *free = Running{descriptor.name, TimelineSpan{lane, start, start, std::nullopt}};
}

std::optional<TimelineSpan> RunTimeline::test_warned(const TestDescriptor& descriptor) {
    const std::optional<std::size_t> lane = lane_of(descriptor.name);
    if (!lane) return std::nullopt;
    TimelineSpan& span = lanes_[*lane]->span;
    span.warned = now();
    return span;
}

TimelineSpan RunTimeline::test_finished(const TestDescriptor& descriptor) {
    const Duration end = now();
    const std::optional<std::size_t> lane = lane_of(descriptor.name);
    if (!lane) return TimelineSpan{0, end, end, std::nullopt};
    // Copied, because reset() below destroys the entry that holds it.
    TimelineSpan span = lanes_[*lane]->span;
    span.end = end;
    lanes_[*lane].reset();
    return span;
}

std::vector<std::pair<std::string, TimelineSpan>> RunTimeline::still_running() {
    // Read once, so that all the tests cut short end at the same instant.
    const Duration end = now();
    std::vector<std::pair<std::string, TimelineSpan>> running;
    for (std::optional<Running>& lane : lanes_) {
        if (!lane) continue;
        lane->span.end = end;
        running.emplace_back(std::move(lane->name), lane->span);
        lane.reset();
    }
    return running;
}

}  // namespace tavu::test
