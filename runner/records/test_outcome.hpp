// How a test ended, and what a benchmark measured.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tavu::test {

// Result of measuring one benchmark; all times in nanoseconds per iteration.
struct BenchSummary {
    double sum = 0;  // sum of all per-iteration samples
    double median = 0;
    double min = 0;
    double max = 0;
    std::uint64_t throughput_mb_s = 0;  // 0 when no byte count was set
    bool operator==(const BenchSummary&) const = default;
};

namespace outcome {
struct Passed {
    bool operator==(const Passed&) const = default;
};
struct Failed {
    bool operator==(const Failed&) const = default;
};
struct FailedWithMessage {
    std::string message;
    bool operator==(const FailedWithMessage&) const = default;
};
struct Ignored {
    bool operator==(const Ignored&) const = default;
};
struct Measured {
    BenchSummary summary;
    bool operator==(const Measured&) const = default;
};
struct TimeLimitExceeded {
    bool operator==(const TimeLimitExceeded&) const = default;
};
}  // namespace outcome

using TestOutcome = std::variant<outcome::Passed, outcome::Failed, outcome::FailedWithMessage, outcome::Ignored,
                                 outcome::Measured, outcome::TimeLimitExceeded>;

// Failed, FailedWithMessage or TimeLimitExceeded.
bool is_failure(const TestOutcome& outcome);

}  // namespace tavu::test
