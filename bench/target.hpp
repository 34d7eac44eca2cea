// A target holds one side's figure against a limit, either as a ratio to a second side measured in
// the same rounds or on its own. Both sides of a pair are measured in turn, round after round, so that
// whatever the machine does at that moment reaches both alike; the verdict is on the median of the
// per-round ratios, with their spread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command.hpp"
#include "figure.hpp"
#include "statistics.hpp"

namespace tavu::test::bench {

// A scenario of this program's own, the one named as the side (scenarios() in targets.hpp), run in a
// fresh copy of this program every round (fresh_process.hpp): no round inherits what another left in
// the heap, the thread-stack cache or the address space.
struct FreshProcess {};

// Work done in this process that only drives other programs (a build, a strip, commands whose
// figures it adds up): the figure is theirs, and nothing this process holds reaches it.
struct Driver {
    std::function<Figure()> measure;
};

struct Side {
    std::string name;
    std::variant<FreshProcess, Command, Driver> how;
};

// Which part of the figures is held to the limit.
enum class Judged { Value, Processor };

// What a round's two figures come to: the measured side's over the baseline's, or what it costs
// beyond it (in the figures' unit).
enum class Compared { Ratio, Difference };

struct Target {
    std::string name;
    Side measured;
    std::optional<Side> baseline;  // none: the measured figure itself is held to the limit
    double limit;
    int rounds;  // each measures both sides once
    Judged judged = Judged::Value;
    Compared compared = Compared::Ratio;
    // Measured only when a word selects it: too slow for every run of the benchmark.
    bool on_request = false;
};

struct TargetResult {
    Spread ratio;  // of the judged figures (or their differences); the figure itself for a target without a baseline
    std::optional<Spread> processor_ratio;  // where both sides measure processor time and it is not judged
    Figure measured_median;
    std::optional<Figure> baseline_median;
    Verdict verdict;
};

// Measures `targets` and tells each one's result, in their order, as soon as it and those before it are
// known. Targets that share a side (by its name) are measured in the same rounds, each side once a
// round, so that a side has one figure a round whichever target reads it and costs its time once; a
// target takes the first of the group's rounds. Each group's rounds are spread over the whole run.
using ResultHandler = std::function<void(const Target& target, const TargetResult& result)>;
void measure_targets(const std::vector<Target>& targets, const ResultHandler& told);

// Whether `word` is in the target's name or in the name of one of its sides (empty: every target that
// is not measured on request only).
bool target_selected(const Target& target, std::string_view word);

}  // namespace tavu::test::bench
