/*
 * Reads the processor time this process has used so far and turns a Timing into a Figure, scaling
 * its wall-clock and processor times by the same factor.
 */
#include "timing.hpp"

#include <sys/resource.h>

namespace tavu::test::bench {

double process_processor_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// 0.5 s over 1000 tests gives 500; `count` must not be zero.
Figure micros_per_test(const Timing& timing, std::size_t count) {
    return Figure{timing.wall_seconds * 1e6 / double(count), Unit::MicrosPerTest,
                  timing.processor_seconds * 1e6 / double(count)};
}

Figure millis_per_run(const Timing& timing) {
    return Figure{timing.wall_seconds * 1e3, Unit::MillisPerRun, timing.processor_seconds * 1e3};
}

}  // namespace tavu::test::bench
