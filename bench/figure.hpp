// One measurement of one side of a target, in the unit it is shown in.
#pragma once

#include <optional>
#include <string_view>

namespace tavu::test::bench {

enum class Unit { MicrosPerTest, MillisPerRun, Seconds, KiB, MiB };

struct Figure {
    double value;  // what the side measures: wall-clock time, memory or size
    Unit unit;
    // Processor time (user + system) spent on it in the same unit, where measured: the cost of the work
    // itself when other processes compete for the processors.
    std::optional<double> processor = std::nullopt;
};

std::string_view unit_text(Unit unit);

}  // namespace tavu::test::bench
