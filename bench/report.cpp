/*
 * Prints a run to standard output as a table: the machine first, then the header, two lines per
 * target, and a summary. Header and rows are separate calls that agree only through their column
 * widths, so a width changed in one has to change in the other. Nothing is measured or judged here
 * except the load average, which print_summary reads at the moment it is called and which
 * therefore belongs after the last target.
 */
#include "report.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace tavu::test::bench {
namespace {

// Shared by the header and the rows. A longer name is not cut but pushes its row's columns to the
// right.
constexpr int NAME_WIDTH = 62;  // the longest target name

std::string figure_text(const Figure& figure) {
    char text[96];
    // Copied because a string_view need not end in the zero byte that %s looks for.
    const std::string unit(unit_text(figure.unit));
    if (figure.processor) {
        std::snprintf(text, sizeof text, "%.3f %s (processor %.3f)", figure.value, unit.c_str(), *figure.processor);
    } else {
        std::snprintf(text, sizeof text, "%.3f %s", figure.value, unit.c_str());
    }
    return text;
}

std::string share_text(std::optional<double> share) {
    if (!share) return "unreadable";
    char text[32];
    // A share is a fraction of one: 0.053 prints as "5.3%".
    std::snprintf(text, sizeof text, "%.1f%%", *share * 100);
    return text;
}

const char* verdict_text(Verdict verdict) {
    switch (verdict) {
        case Verdict::Met: return "met";
        case Verdict::Missed: return "MISSED";
        case Verdict::Unsure: return "unsure";
    }
    return "";
}

}  // namespace

void print_machine_state(const MachineState& state) {
    std::printf("machine: %ld processors (%s), load average %s, frequency governor %s, clock source %s\n",
                state.processors, state.processor_model.c_str(), state.load_average.c_str(), state.governor.c_str(),
                state.clock_source.c_str());
}

void print_target_header() {
    std::printf(
        "each target measures its two sides in turn, round after round, and is judged on the median of the\n"
        "per-round ratios (or differences, for a target named so); the spread holds the true median with 95%%\n"
        "confidence, and a spread across the limit is unsure; processor: the median ratio of processor time,\n"
        "for comparison; quartiles: how far single rounds stray\n");
    // The 17 of the spread column is two numbers of width 7 and the " - " between them in a row.
    std::printf("\n%-*s %8s %8s  %17s  %-7s %s\n", NAME_WIDTH, "target", "limit", "median", "spread", "verdict",
                "processor");
}

void print_target(const Target& target, const TargetResult& result) {
    // The verdict comes last and unpadded, so a row without a processor ratio ends without
    // trailing spaces.
    std::printf("%-*s %8.3f %8.3f  %7.3f - %7.3f  %s", NAME_WIDTH, target.name.c_str(), target.limit,
                result.ratio.median, result.ratio.interval.low, result.ratio.interval.high,
                verdict_text(result.verdict));
    if (result.processor_ratio) {
        // Makes up the verdict's missing padding to its 7 columns: "met" gets 4 spaces, "MISSED"
        // gets 1. A verdict text longer than 7 would turn the width negative, which printf takes
        // as left alignment, and the column would shift.
        std::printf("%*s %8.3f", 7 - int(std::strlen(verdict_text(result.verdict))), "",
                    result.processor_ratio->median);
    }
    std::printf("\n    %d rounds, quartiles %.3f - %.3f, medians: %s %s", target.rounds, result.ratio.quartiles.low,
                result.ratio.quartiles.high, target.measured.name.c_str(), figure_text(result.measured_median).c_str());
    // A target without a baseline shows its measured side alone.
    if (target.baseline && result.baseline_median) {
        std::printf("; %s %s", target.baseline->name.c_str(), figure_text(*result.baseline_median).c_str());
    }
    std::printf("\n");
    // Output to a pipe or file is buffered in full, and without this a finished target might not
    // show until much later.
    std::fflush(stdout);
}

void print_summary(const VerdictCounts& counts, double seconds, const Contention& contention) {
    // The number of targets is the sum of the three counts, so a target counted under none of them
    // would be absent from it.
    std::printf("\n%d met, %d MISSED, %d unsure of %d targets in %.0f s (load average at the end %s)\n", counts.met,
                counts.missed, counts.unsure, counts.met + counts.missed + counts.unsure, seconds,
                load_average().c_str());
    std::printf("over the run: processor time stolen by the hypervisor %s, time some task waited for a processor %s\n",
                share_text(contention.stolen).c_str(), share_text(contention.waiting).c_str());
}

}  // namespace tavu::test::bench
