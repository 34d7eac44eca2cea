// Timing of work done inside this process, wall-clock and processor time of all its threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <utility>

#include "figure.hpp"

namespace tavu::test::bench {

struct Timing {
    double wall_seconds;
    double processor_seconds;
};

// User + system time of the whole process so far.
double process_processor_seconds();

// One run of `run`, which gets a fresh input from `prepare` (not timed).
template <class Prepare, class Run>
Timing timing_of(Prepare prepare, Run run) {
    auto input = prepare();
    const double processor_start = process_processor_seconds();
    const auto start = std::chrono::steady_clock::now();
    run(std::move(input));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return Timing{wall, process_processor_seconds() - processor_start};
}

Figure micros_per_test(const Timing& timing, std::size_t count);
Figure millis_per_run(const Timing& timing);

}  // namespace tavu::test::bench
