#include "execution/bench_context.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <vector>

#include "records/test_outcome.hpp"

namespace tavu::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// One sample runs the routine about this long, so the clock's resolution does not matter.
constexpr nanoseconds SAMPLE_TARGET = std::chrono::milliseconds(1);
// Beyond the calibration, one benchmark takes about this long at most (and at least one sample).
constexpr nanoseconds MEASURE_BUDGET = std::chrono::milliseconds(400);
constexpr std::uint64_t MAX_ITERATIONS_PER_SAMPLE = std::uint64_t{1} << 40;

}  // namespace

void BenchContext::measure(void* context, Repeat repeat) {
    iter_called_ = true;
    sample_count_ = 0;
    auto timed = [&](std::uint64_t iterations) {
        const auto start = Clock::now();
        repeat(context, iterations);
        return std::max(nanoseconds(1), std::chrono::duration_cast<nanoseconds>(Clock::now() - start));
    };

    // Calibration: double the iteration count until one pass lasts a sample's length.
    std::uint64_t iterations = 1;
    nanoseconds elapsed = timed(iterations);
    while (elapsed < SAMPLE_TARGET && iterations < MAX_ITERATIONS_PER_SAMPLE) {
        iterations *= 2;
        elapsed = timed(iterations);
    }
    const double per_iteration = double(elapsed.count()) / double(iterations);
    // The pass that reached the target length is a valid sample already.
    samples_[sample_count_++] = per_iteration;

    const auto per_sample = std::max<std::uint64_t>(1, std::uint64_t(double(SAMPLE_TARGET.count()) / per_iteration));
    const double sample_length = per_iteration * double(per_sample);
    const auto affordable = std::size_t(double(MEASURE_BUDGET.count()) / sample_length);
    const std::size_t wanted = std::clamp<std::size_t>(affordable, 1, MAX_SAMPLES);
    while (sample_count_ < wanted) samples_[sample_count_++] = double(timed(per_sample).count()) / double(per_sample);
}

BenchSummary BenchContext::summary() const {
    // A body that never measured anything has processed no bytes either.
    if (!iter_called_) return summarize_samples(nullptr, 0, 0);
    return summarize_samples(samples_, sample_count_, bytes_);
}

BenchSummary summarize_samples(const double* measured, std::size_t count, std::uint64_t bytes) {
    std::vector<double> samples(measured, measured + count);
    if (samples.empty()) samples.push_back(0);
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    const double median = samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
    BenchSummary summary;
    summary.sum = std::accumulate(samples.begin(), samples.end(), 0.0);
    summary.median = median;
    summary.min = samples.front();
    summary.max = samples.back();
    const unsigned __int128 throughput =
        static_cast<unsigned __int128>(bytes) * 1000 / std::max<std::uint64_t>(1, std::uint64_t(median));
    summary.throughput_mb_s = throughput > UINT64_MAX ? UINT64_MAX : std::uint64_t(throughput);
    return summary;
}

}  // namespace tavu::test
