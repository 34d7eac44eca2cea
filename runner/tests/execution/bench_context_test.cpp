/*
 * Checks how often a BenchContext calls the routine handed to iter, and how sample times become a
 * BenchSummary. SingleRun calls it once, while Measuring repeats it within a time budget; summary
 * then gives sum, median, min and max in nanoseconds. The arithmetic is tested on fixed samples
 * through summarize_samples, apart from the clock.
 */
#include "execution/bench_context.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "records/test_outcome.hpp"

namespace tavu::test {
namespace {

TEST(BenchContext, SingleRunCallsTheRoutineExactlyOnce) {
    BenchContext context(BenchContext::Mode::SingleRun);
    int calls = 0;
    EXPECT_FALSE(context.iter_called());
    context.iter([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(context.iter_called());
}

TEST(BenchContext, MeasuringRepeatsAFastRoutineAndSummarizesIt) {
    BenchContext context(BenchContext::Mode::Measuring);
    std::uint64_t calls = 0;
    context.set_bytes(64);
    context.iter([&] { return ++calls; });
    const BenchSummary summary = context.summary();
    EXPECT_GT(calls, 1000u);
    EXPECT_GT(summary.median, 0.0);
    EXPECT_LE(summary.min, summary.median);
    EXPECT_LE(summary.median, summary.max);
    // Bytes per nanosecond times 1000 is MB/s. The median is cut to a whole number first, and a
    // fast routine can cut to 0, hence the divisor of at least 1.
    EXPECT_EQ(summary.throughput_mb_s, 64 * 1000 / std::max<std::uint64_t>(1, std::uint64_t(summary.median)));
}

TEST(BenchContext, SlowRoutineIsRepeatedOnlyAsTheTimeBudgetAllows) {
    BenchContext context(BenchContext::Mode::Measuring);
    int calls = 0;
    context.iter([&] {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    // 100 ms per call: the first (calibrating) call is a sample, then about four more.
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 5);
    EXPECT_GE(context.summary().min, 100e6);
}

TEST(BenchContext, WithoutMeasurementTheSummaryIsOneZeroSample) {
    BenchContext context(BenchContext::Mode::Measuring);
    context.set_bytes(1000);
    // Bytes that were set without a call of iter leave the throughput at its default too.
    EXPECT_EQ(context.summary(), BenchSummary{});
}

struct SamplesCase {
    std::vector<double> samples;
    std::uint64_t bytes;
    BenchSummary expected;
};

TEST(SummarizeSamples, GivesSumMedianMinMaxAndThroughput) {
    // The last row expects bytes * 1000 / 1e9 for the largest byte count. That product does not
    // fit 64 bits, so the result must not come from a wrapped multiplication.
    const std::vector<SamplesCase> cases = {
        {{30, 10, 20}, 0, {60, 20, 10, 30, 0}},
        {{4, 1, 3, 2}, 1000, {10, 2.5, 1, 4, 500000}},         // median 2.5 counts as 2 ns
        {{0.25, 0.5, 0.75}, 7, {1.5, 0.5, 0.25, 0.75, 7000}},  // below 1 ns divides by 1
        {{}, 1000, {0, 0, 0, 0, 1000000}},
        {{1e9}, UINT64_MAX, {1e9, 1e9, 1e9, 1e9, UINT64_MAX / 1000000}},
    };
    for (const auto& [samples, bytes, expected] : cases) {
        EXPECT_EQ(summarize_samples(samples.data(), samples.size(), bytes), expected)
            << samples.size() << " samples, " << bytes << " bytes";
    }
}

}  // namespace
}  // namespace tavu::test
