#include "target.hpp"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "base/overloaded.hpp"
#include "fresh_process.hpp"

namespace tavu::test::bench {
namespace {

Figure measure_side(const Side& side) {
    return std::visit(Overloaded{[&](const FreshProcess&) {
                                     Result<Figure, std::string> figure = measure_in_fresh_process(side.name);
                                     if (!figure) {
                                         std::cerr << side.name << ": " << figure.error() << "\n";
                                         std::exit(1);
                                     }
                                     return *figure;
                                 },
                                 [](const Command& command) { return measure_command(command); },
                                 [](const Driver& driver) { return driver.measure(); }},
                      side.how);
}

double judged_part(const Target& target, const Figure& figure) {
    switch (target.judged) {
        case Judged::Value: return figure.value;
        case Judged::Processor:
            if (!figure.processor) {
                std::cerr << target.name << ": its sides measure no processor time\n";
                std::exit(1);
            }
            return *figure.processor;
    }
    return figure.value;
}

// The median figure of a side over the rounds (its value and processor time apart).
Figure median_figure(const std::vector<Figure>& figures) {
    std::vector<double> values;
    std::vector<double> processor;
    for (const Figure& figure : figures) {
        values.push_back(figure.value);
        if (figure.processor) processor.push_back(*figure.processor);
    }
    Figure median{spread_of(values).median, figures.front().unit};
    if (processor.size() == figures.size()) median.processor = spread_of(processor).median;
    return median;
}

}  // namespace

TargetResult measure_target(const Target& target) {
    if (target.rounds < 1) {
        std::cerr << target.name << ": a target needs a round at least\n";
        std::exit(1);
    }
    std::vector<Figure> measured;
    std::vector<Figure> baseline;
    for (int round = 0; round < target.rounds; ++round) {
        if (!target.baseline) {
            measured.push_back(measure_side(target.measured));
            continue;
        }
        // Every other round starts with the baseline, so that a side is not always the one that comes
        // second (into caches the other warmed, or a machine that has started to slow down).
        if (round % 2 == 0) {
            measured.push_back(measure_side(target.measured));
            baseline.push_back(measure_side(*target.baseline));
        } else {
            baseline.push_back(measure_side(*target.baseline));
            measured.push_back(measure_side(target.measured));
        }
    }

    std::vector<double> ratios;
    std::vector<double> processor_ratios;
    for (std::size_t round = 0; round < measured.size(); ++round) {
        const Figure& figure = measured[round];
        if (!target.baseline) {
            ratios.push_back(judged_part(target, figure));
            continue;
        }
        switch (target.compared) {
            case Compared::Ratio:
                ratios.push_back(judged_part(target, figure) / judged_part(target, baseline[round]));
                break;
            case Compared::Difference:
                ratios.push_back(judged_part(target, figure) - judged_part(target, baseline[round]));
                break;
        }
        if (figure.processor && baseline[round].processor) {
            processor_ratios.push_back(*figure.processor / *baseline[round].processor);
        }
    }

    TargetResult result{spread_of(ratios), std::nullopt, median_figure(measured), std::nullopt, Verdict::Unsure};
    if (target.baseline) result.baseline_median = median_figure(baseline);
    if (target.judged == Judged::Value && !processor_ratios.empty() && processor_ratios.size() == ratios.size()) {
        result.processor_ratio = spread_of(processor_ratios);
    }
    result.verdict = verdict_of(result.ratio, target.limit);
    return result;
}

bool target_selected(const Target& target, std::string_view word) {
    if (word.empty()) return !target.on_request;
    auto has_word = [&](const std::string& name) { return name.find(word) != std::string::npos; };
    return has_word(target.name) || has_word(target.measured.name) ||
           (target.baseline && has_word(target.baseline->name));
}

}  // namespace tavu::test::bench
