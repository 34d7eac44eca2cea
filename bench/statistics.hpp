// What a target's rounds come to: the median of its per-round figures, how far it can be trusted, and
// a verdict against the limit that admits when that leaves it open.
#pragma once

#include <vector>

namespace tavu::test::bench {

struct Range {
    double low;
    double high;
};

struct Spread {
    double median;
    // From the k-th smallest to the k-th largest value, k as great as still leaves a 95% chance that the
    // true median lies within, whatever the shape of the noise: the chance that fewer than k of n
    // values fall below the median is binomial. It narrows with the square root of the count: with 15
    // values it runs from the 4th to the 12th, with 75 from the 29th to the 47th, with up to 8 it is
    // all of them.
    Range interval;
    // The hinges (the medians of the values below and above the median): how far single rounds stray.
    // With 15 values they are the interval.
    Range quartiles;
};

// `values` must not be empty.
Spread spread_of(std::vector<double> values);

enum class Verdict { Met, Missed, Unsure };

// Met when the whole interval is within the limit (at most `limit`), missed when it is all above it,
// unsure when it straddles the limit.
Verdict verdict_of(const Spread& spread, double limit);

}  // namespace tavu::test::bench
