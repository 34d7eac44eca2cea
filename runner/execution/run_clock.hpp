// The clock of the run loop: what time it is, and how to sleep in the completion channel until a
// deadline. The monotonic clock in a real run; tests put in a clock they move by hand.
#pragma once

#include <chrono>
#include <optional>

#include "execution/completion_channel.hpp"

namespace tavu::test {

class RunClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~RunClock() = default;
    virtual TimePoint now() = 0;
    // Waits for a completion at most until `deadline` by this clock; nothing when the deadline came first.
    virtual std::optional<FinishedEntry> receive_until(CompletionChannel& channel, TimePoint deadline) = 0;
};

// The process's monotonic clock.
RunClock& monotonic_run_clock();

}  // namespace tavu::test
