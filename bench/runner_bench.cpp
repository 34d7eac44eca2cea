// The runner's performance contract, measured: every target of targets.cpp, its two sides in
// interleaved rounds, with the machine's state beside the verdicts.
//   runner_bench        every target
//   runner_bench WORD   the targets with WORD in their name or in the name of one of their sides
//   runner_bench --side NAME   the scenario NAME alone, printing its figure: the fresh copy a round starts
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "fresh_process.hpp"
#include "machine_state.hpp"
#include "report.hpp"
#include "target.hpp"
#include "targets.hpp"

int main(int argc, char** argv) {
    using namespace tavu::test::bench;

    if (argc == 3 && argv[1] == SIDE_FLAG) return run_side_here(argv[2], scenarios());
    if (argc > 2) {
        std::cerr << "usage: runner_bench [WORD]\n";
        return 2;
    }
    const std::string word = argc == 2 ? argv[1] : "";
    std::vector<Target> chosen;
    for (Target& target : all_targets()) {
        if (target_selected(target, word)) chosen.push_back(std::move(target));
    }
    if (chosen.empty()) {
        std::cerr << "no target or side has \"" << word << "\" in its name\n";
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const MachineCounters counters_at_start = read_machine_counters();
    print_machine_state(read_machine_state());
    print_target_header();
    VerdictCounts counts;
    measure_targets(chosen, [&](const Target& target, const TargetResult& result) {
        print_target(target, result);
        switch (result.verdict) {
            case Verdict::Met: ++counts.met; break;
            case Verdict::Missed: ++counts.missed; break;
            case Verdict::Unsure: ++counts.unsure; break;
        }
    });
    print_summary(counts, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  contention_between(counters_at_start, read_machine_counters()));
    return 0;
}
