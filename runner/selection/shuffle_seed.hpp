// The seed of a shuffled run: given, or read from the wall clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "options/run_options.hpp"
#include "records/duration.hpp"

namespace tavu::test {

// The wall clock, read as its distance from 1970-01-01 00:00:00 UTC.
struct WallClockReading {
    bool before_epoch = false;
    Duration distance;  // since the epoch, or until it when before_epoch
};
using WallClock = std::function<WallClockReading()>;

WallClockReading read_system_clock();

// The seed a clock reading gives: nanoseconds since 1970, wrapped to 64 bits; the error text for a
// reading before 1970.
Result<std::uint64_t, std::string> clock_seed(const WallClockReading& reading);

// The explicit seed, else (when shuffling) one from the clock, else none. A clock before 1970 is an
// unrecoverable failure of the runner.
std::optional<std::uint64_t> resolve_shuffle_seed(const RunOptions& options,
                                                  const WallClock& clock = read_system_clock);

}  // namespace tavu::test
