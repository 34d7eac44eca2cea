#include "selection/shuffle_seed.hpp"

#include <time.h>

#include <string>

#include "failure/panic.hpp"
#include "selection/selection.hpp"

namespace tavu::test {

namespace {
constexpr std::uint64_t NANOS_PER_SEC = 1'000'000'000;

// Seconds with all nine decimals ("1.000000001s"), so no distance reads as zero.
std::string exact_seconds(Duration distance) {
    std::string nanos = std::to_string(distance.nanos);
    return std::to_string(distance.secs) + "." + std::string(9 - nanos.size(), '0') + nanos + "s";
}
}  // namespace

WallClockReading read_system_clock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec >= 0) {
        return {false, Duration{static_cast<std::uint64_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_nsec)}};
    }
    // Before 1970: the distance up to the epoch, with the nanoseconds borrowed from the seconds.
    const std::uint64_t whole_secs = static_cast<std::uint64_t>(-(now.tv_sec + 1));
    if (now.tv_nsec == 0) {
        return {true, Duration{whole_secs + 1, 0}};
    }
    return {true, Duration{whole_secs, static_cast<std::uint32_t>(NANOS_PER_SEC - now.tv_nsec)}};
}

Result<std::uint64_t, std::string> clock_seed(const WallClockReading& reading) {
    if (reading.before_epoch) {
        return Err{"the clock reads " + exact_seconds(reading.distance) + " before 1970-01-01 00:00:00 UTC"};
    }
    // Unsigned arithmetic wraps, keeping the low 64 bits.
    return reading.distance.secs * NANOS_PER_SEC + reading.distance.nanos;
}

std::optional<std::uint64_t> resolve_shuffle_seed(const RunOptions& options, const WallClock& clock) {
    if (options.shuffle_seed.has_value()) {
        return options.shuffle_seed;
    }
    if (!options.shuffle) {
        return std::nullopt;
    }
    Result<std::uint64_t, std::string> seed = clock_seed(clock());
    if (!seed) {
        panic("Failed to get system time: " + seed.error());
    }
    return *seed;
}

}  // namespace tavu::test
