/*
 * Checks how benchmark numbers are printed, first the grouping of digits with two decimals, then
 * the whole line built from a summary.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "report/bench_summary.hpp"

namespace tavu::test {
namespace {

TEST(GroupThousands, GroupsAndDecimals) {
    // No more than three separators are placed, so with 14 integer digits the leading group keeps
    // five: 12345,678,901,234.50.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0.00"},
        {5.5, "5.50"},
        {999.994, "999.99"},
        {1000.5, "1,000.50"},
        {1005.5, "1,005.50"},
        {1234567.891, "1,234,567.89"},
        {1000000.0, "1,000,000.00"},
        {1000000007.25, "1,000,000,007.25"},
        {2500000000.0, "2,500,000,000.00"},
        {12345678901234.5, "12345,678,901,234.50"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(group_thousands(x), text) << x;
}

TEST(BenchSummaryText, MedianRightAlignedInFourteenColumnsThenSpreadAndThroughput) {
    // The spread is maximum minus minimum: 3000.5 - 1000.0 gives 2,000.50. A throughput of 0
    // leaves out the MB/s part.
    const std::vector<std::pair<BenchSummary, std::string>> cases = {
        {BenchSummary{0, 1234567.891, 1000.0, 3000.5, 0}, "  1,234,567.89 ns/iter (+/- 2,000.50)"},
        {BenchSummary{0, 5.5, 5.0, 5.0, 0}, "          5.50 ns/iter (+/- 0.00)"},
        {BenchSummary{0, 42.0, 40.0, 45.0, 300}, "         42.00 ns/iter (+/- 5.00) = 300 MB/s"},
        // Longer than the field: not cut.
        {BenchSummary{0, 98765432101.0, 1.0, 2.0, 0}, "98,765,432,101.00 ns/iter (+/- 1.00)"},
    };
    for (const auto& [summary, text] : cases) EXPECT_EQ(format_bench_summary(summary), text);
}

}  // namespace
}  // namespace tavu::test
