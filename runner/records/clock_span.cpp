/*
 * Converts a Duration to chrono nanoseconds, clamping at the maximum.
 */
#include "records/clock_span.hpp"

namespace tavu::test {

std::chrono::nanoseconds as_chrono(Duration duration) {
    constexpr std::uint64_t MOST_SECS = std::chrono::nanoseconds::max().count() / 1'000'000'000;
    // Equality clamps too: 9,223,372,036 seconds plus 900,000,000 nanos would already overflow.
    if (duration.secs >= MOST_SECS) return std::chrono::nanoseconds::max();
    return std::chrono::seconds(duration.secs) + std::chrono::nanoseconds(duration.nanos);
}

}  // namespace tavu::test
