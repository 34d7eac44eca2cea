// What a target's rounds come to: the median of its per-round figures, their spread, and a verdict
// against the limit that admits when the spread leaves it open.
#pragma once

#include <vector>

namespace tavu::test::bench {

// `lower` and `upper` are the k-th smallest and the k-th largest value, k as great as still leaves a
// 95% chance that the true median lies between them, whatever the shape of the noise: the chance that
// fewer than k of n values fall below the median is binomial. With 15 values they are the 4th and
// the 12th (the quartiles; 96.5%), with up to 8 values the least and the greatest.
struct Spread {
    double median;
    double lower;
    double upper;
};

// `values` must not be empty.
Spread spread_of(std::vector<double> values);

enum class Verdict { Met, Missed, Unsure };

// Met when the whole spread is within the limit (at most `limit`), missed when it is all above it,
// unsure when it straddles the limit.
Verdict verdict_of(const Spread& spread, double limit);

}  // namespace tavu::test::bench
