#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "statistics.hpp"

namespace tavu::test::bench {
namespace {

// The values 1 to `count`, shuffled so that spread_of must sort them: each value is its own rank.
std::vector<double> ranks_shuffled(std::size_t count) {
    std::vector<double> values;
    for (std::size_t rank = 1; rank <= count; ++rank) values.push_back(double(rank));
    std::reverse(values.begin(), values.end());
    std::rotate(values.begin(), values.begin() + count / 3, values.end());
    return values;
}

TEST(StatisticsTest, IntervalRunsFromTheRankThatHoldsTheMedianWithNinetyFivePerCent) {
    struct Case {
        std::size_t count;
        double low;
        double high;
    };
    // Up to 8 values no rank short of the extremes leaves 95%; 9 values: P(at most 1 below) = 10/512;
    // 16: P(at most 3 below) = 697/65536 but P(at most 4 below) = 2517/65536 > 2.5%.
    const Case cases[] = {{1, 1, 1},   {2, 1, 2},   {7, 1, 7},    {8, 1, 8},    {9, 2, 8},
                          {15, 4, 12}, {16, 4, 13}, {75, 29, 47}, {151, 63, 89}};
    for (const Case& c : cases) {
        const Spread spread = spread_of(ranks_shuffled(c.count));
        EXPECT_EQ(spread.interval.low, c.low) << c.count << " values";
        EXPECT_EQ(spread.interval.high, c.high) << c.count << " values";
        EXPECT_EQ(spread.median, double(c.count + 1) / 2) << c.count << " values";
    }
}

TEST(StatisticsTest, QuartilesAreTheMediansOfEachHalf) {
    // 15 values: the halves are the 7 below and above the median, their medians the 4th and 12th.
    const Spread fifteen = spread_of(ranks_shuffled(15));
    EXPECT_EQ(fifteen.quartiles.low, 4);
    EXPECT_EQ(fifteen.quartiles.high, 12);
    const Spread four = spread_of({4, 1, 3, 2});
    EXPECT_EQ(four.quartiles.low, 1.5);
    EXPECT_EQ(four.quartiles.high, 3.5);
    const Spread one = spread_of({7});
    EXPECT_EQ(one.quartiles.low, 7);
    EXPECT_EQ(one.quartiles.high, 7);
}

TEST(StatisticsTest, VerdictIsMetOnlyWhenTheWholeIntervalIsWithinTheLimit) {
    constexpr double LIMIT = 1.05;
    constexpr double ABOVE = 1.0500000001;
    struct Case {
        double low;
        double high;
        Verdict verdict;
    };
    const Case cases[] = {
        {0.90, 1.00, Verdict::Met},     {1.00, LIMIT, Verdict::Met},    {LIMIT, LIMIT, Verdict::Met},
        {1.00, ABOVE, Verdict::Unsure}, {LIMIT, 1.10, Verdict::Unsure}, {0.90, 1.20, Verdict::Unsure},
        {ABOVE, 1.10, Verdict::Missed}, {1.06, 1.07, Verdict::Missed},
    };
    for (const Case& c : cases) {
        const Spread spread{(c.low + c.high) / 2, Range{c.low, c.high}, Range{c.low, c.high}};
        EXPECT_EQ(verdict_of(spread, LIMIT), c.verdict) << "interval " << c.low << " - " << c.high;
    }
}

}  // namespace
}  // namespace tavu::test::bench
