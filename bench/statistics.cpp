#include "statistics.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tavu::test::bench {
namespace {

// The usual level: a verdict of met or missed is wrong about the median at most once in twenty runs
// whose median sits right at the edge of the interval; a stricter level needs more rounds for the
// same width.
constexpr double CONFIDENCE = 0.95;

// The greatest k (at least 1) for which P(fewer than k of n values fall below the median) stays
// within half of 1 - CONFIDENCE: each value falls below it with probability 1/2.
std::size_t interval_rank(std::size_t count) {
    const double tail = (1 - CONFIDENCE) / 2;
    double probability = std::pow(0.5, double(count));  // P(exactly 0 below)
    double below = probability;                         // P(at most k - 1 below), k = 1
    std::size_t rank = 1;
    while (rank < count / 2) {
        probability *= double(count - rank + 1) / double(rank);
        if (below + probability > tail) break;
        below += probability;
        ++rank;
    }
    return rank;
}

// The median of the sorted values in [first, first + count); count > 0.
double median_of_sorted(const std::vector<double>& values, std::size_t first, std::size_t count) {
    const std::size_t middle = first + count / 2;
    return count % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

Spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t count = values.size();
    const std::size_t rank = interval_rank(count);
    // The halves leave out the middle value of an odd count; a single value is its own half.
    const std::size_t half = std::max<std::size_t>(count / 2, 1);
    return Spread{median_of_sorted(values, 0, count), Range{values[rank - 1], values[count - rank]},
                  Range{median_of_sorted(values, 0, half), median_of_sorted(values, count - half, half)}};
}

Verdict verdict_of(const Spread& spread, double limit) {
    if (spread.interval.high <= limit) return Verdict::Met;
    if (spread.interval.low > limit) return Verdict::Missed;
    return Verdict::Unsure;
}

}  // namespace tavu::test::bench
