#include "target.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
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
            // There is no falling back to the value, which would hold a different quantity to the
            // limit.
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
    // Given only when every round measured it; otherwise the two medians would describe different
    // sets of rounds.
    if (processor.size() == figures.size()) median.processor = spread_of(processor).median;
    return median;
}

// What a target's rounds come to, from its sides' figures of those rounds.
TargetResult result_of(const Target& target, const std::vector<Figure>& measured, const std::vector<Figure>& baseline) {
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

// Whether two sides of one name are the same measurement, which a group may make once a round.
bool same_measurement(const Side& one, const Side& other) {
    if (&one == &other) return true;
    const auto* command = std::get_if<Command>(&one.how);
    const auto* other_command = std::get_if<Command>(&other.how);
    if (command && other_command) {
        // A step before each figure cannot be compared: such a side is never shared.
        return command->argv == other_command->argv && command->env == other_command->env &&
               command->runs == other_command->runs && command->exit_status == other_command->exit_status &&
               !command->before && !other_command->before;
    }
    return std::holds_alternative<FreshProcess>(one.how) && std::holds_alternative<FreshProcess>(other.how);
}

// One side of a group of targets, with the most rounds a target of the group needs of it.
struct GroupSide {
    const Side* side;
    int rounds;
    std::vector<Figure> figures = {};
};

struct MemberSides {
    std::size_t measured;
    std::optional<std::size_t> baseline;
};

// Targets that share sides, measured in the same rounds: each side once a round.
struct Group {
    std::vector<std::size_t> members;  // indices into the targets
    std::vector<GroupSide> sides;
    std::vector<MemberSides> member_sides;  // a member's sides in `sides`
    int rounds = 0;
    int measured_rounds = 0;
};

// The side's place in the group, added when it has none.
std::size_t side_in(Group& group, const Side& side, int rounds) {
    for (std::size_t i = 0; i < group.sides.size(); ++i) {
        if (group.sides[i].side->name != side.name) continue;
        if (!same_measurement(*group.sides[i].side, side)) {
            std::cerr << "two different sides are named \"" << side.name << "\"\n";
            std::exit(1);
        }
        group.sides[i].rounds = std::max(group.sides[i].rounds, rounds);
        return i;
    }
    group.sides.push_back(GroupSide{&side, rounds});
    return group.sides.size() - 1;
}

// The targets in groups: those that share a side (by name), directly or through others, in one.
std::vector<Group> groups_of(const std::vector<Target>& targets) {
    std::vector<Group> groups;
    std::vector<std::optional<std::size_t>> group_of(targets.size());
    const auto shares_a_side = [](const Target& one, const Target& other) {
        const auto has = [](const Target& target, const std::string& name) {
            return target.measured.name == name || (target.baseline && target.baseline->name == name);
        };
        return has(other, one.measured.name) || (one.baseline && has(other, one.baseline->name));
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (group_of[i]) continue;
        group_of[i] = groups.size();
        Group group;
        group.members.push_back(i);
        // Every target that shares a side with a member, until none is left.
        for (std::size_t m = 0; m < group.members.size(); ++m) {
            for (std::size_t j = i + 1; j < targets.size(); ++j) {
                if (group_of[j] || !shares_a_side(targets[group.members[m]], targets[j])) continue;
                group_of[j] = groups.size();
                group.members.push_back(j);
            }
        }
        std::sort(group.members.begin(), group.members.end());
        for (std::size_t member : group.members) {
            const Target& target = targets[member];
            if (target.rounds < 1) {
                std::cerr << target.name << ": a target needs a round at least\n";
                std::exit(1);
            }
            MemberSides sides{side_in(group, target.measured, target.rounds), std::nullopt};
            if (target.baseline) sides.baseline = side_in(group, *target.baseline, target.rounds);
            group.member_sides.push_back(sides);
            group.rounds = std::max(group.rounds, target.rounds);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// The side measured `turn`-th in `round` of a group of `sides`. A side's figure depends on the one
// measured before it (caches it warmed, a machine it started to slow), and turning one fixed order
// keeps every side behind the same neighbour; so the rounds follow a balanced Latin square, in which
// each side comes right after every other equally often: once in `sides` rounds when they are even,
// twice in twice as many when odd (the square's rows then also run backwards). Two sides alternate.
std::size_t side_in_turn(std::size_t sides, std::size_t round, std::size_t turn) {
    const bool backwards = sides % 2 == 1 && (round / sides) % 2 == 1;
    if (backwards) turn = sides - 1 - turn;
    // 0, 1, n-1, 2, n-2, ...: each difference between neighbours occurs once.
    const std::size_t first_row = turn % 2 == 1 ? (turn + 1) / 2 : (sides - turn / 2) % sides;
    return (first_row + round) % sides;
}

void measure_round(Group& group) {
    const int round = group.measured_rounds++;
    for (std::size_t turn = 0; turn < group.sides.size(); ++turn) {
        GroupSide& side = group.sides[side_in_turn(group.sides.size(), std::size_t(round), turn)];
        if (round < side.rounds) side.figures.push_back(measure_side(*side.side));
    }
}

// The result of the group's member `m` once its rounds are measured; none before.
std::optional<TargetResult> member_result(const Group& group, std::size_t m, const Target& target) {
    if (group.measured_rounds < target.rounds) return std::nullopt;
    const auto first_rounds = [&](std::size_t side) {
        const std::vector<Figure>& figures = group.sides[side].figures;
        return std::vector<Figure>(figures.begin(), figures.begin() + target.rounds);
    };
    const MemberSides& sides = group.member_sides[m];
    return result_of(target, first_rounds(sides.measured),
                     sides.baseline ? first_rounds(*sides.baseline) : std::vector<Figure>{});
}

}  // namespace

void measure_targets(const std::vector<Target>& targets, const ResultHandler& told) {
    std::vector<Group> groups = groups_of(targets);
    // Every group's rounds spread evenly over the whole run, its k-th of n at (k + 1/2) / n of the way:
    // a shared machine drifts over seconds, and rounds measured back to back would all see the state
    // of one stretch of it, which the next run's stretch does not share.
    struct Turn {
        double at;
        std::size_t group;
    };
    std::vector<Turn> turns;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (int round = 0; round < groups[g].rounds; ++round) {
            turns.push_back(Turn{(round + 0.5) / groups[g].rounds, g});
        }
    }
    std::stable_sort(turns.begin(), turns.end(), [](const Turn& one, const Turn& other) { return one.at < other.at; });

    std::vector<std::pair<std::size_t, std::size_t>> place(targets.size());  // group, member
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t m = 0; m < groups[g].members.size(); ++m) place[groups[g].members[m]] = {g, m};
    }
    std::size_t next_told = 0;
    const auto tell_what_is_known = [&] {
        while (next_told < targets.size()) {
            const auto [g, m] = place[next_told];
            const std::optional<TargetResult> result = member_result(groups[g], m, targets[next_told]);
            if (!result) return;
            told(targets[next_told], *result);
            ++next_told;
        }
    };
    for (const Turn& turn : turns) {
        measure_round(groups[turn.group]);
        tell_what_is_known();
    }
}

bool target_selected(const Target& target, std::string_view word) {
    // Needs its own case because an empty word is found in every name and would select the slow
    // targets as well. A word that matches selects a target even if it is on request.
    if (word.empty()) return !target.on_request;
    auto has_word = [&](const std::string& name) { return name.find(word) != std::string::npos; };
    return has_word(target.name) || has_word(target.measured.name) ||
           (target.baseline && has_word(target.baseline->name));
}

}  // namespace tavu::test::bench
