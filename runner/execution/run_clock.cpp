/*
 * Supplies the run loop's real clock; deadlines pass to the channel unchanged, since both use
 * steady_clock.
 */
#include "execution/run_clock.hpp"

namespace tavu::test {
namespace {

class MonotonicRunClock final : public RunClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    std::optional<FinishedEntry> receive_until(CompletionChannel& channel, TimePoint deadline) override {
        return channel.receive_until(deadline);
    }
};

}  // namespace

RunClock& monotonic_run_clock() {
    // Built on the first call, then shared by all callers.
    static MonotonicRunClock clock;
    return clock;
}

}  // namespace tavu::test
