// What a run prints: the machine's state, a line per target as soon as it is measured (with its sides'
// median figures beneath), and the verdicts counted apart.
#pragma once

#include "machine_state.hpp"
#include "target.hpp"

namespace tavu::test::bench {

struct VerdictCounts {
    int met = 0;
    int missed = 0;
    int unsure = 0;
};

void print_machine_state(const MachineState& state);
void print_target_header();
void print_target(const Target& target, const TargetResult& result);
// `seconds`: how long the run took; `contention`: what slowed it down from outside.
void print_summary(const VerdictCounts& counts, double seconds, const Contention& contention);

}  // namespace tavu::test::bench
