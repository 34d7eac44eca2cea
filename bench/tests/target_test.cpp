/*
 * Checks how measure_targets schedules sides and judges targets. For the schedule, the sides are
 * shell commands that append a letter to a shared log, so the log afterwards spells the order of
 * measuring. For the verdicts, the sides are scenarios with constant figures, run in fresh copies
 * of this program, so ratios and intervals can be compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runner/tests/support/temp_directory.hpp"
#include "target.hpp"
#include "test_scenarios.hpp"

namespace tavu::test::bench {
namespace {

// A side that leaves its letter in `log` each time it is measured.
Side logging_side(const std::string& log, char letter) {
    // Appending keeps the letters in the order the sides ran. The path stands unquoted in the
    // shell line, so it must hold no space or other character the shell treats specially.
    return Side{std::string("side ") + letter,
                Command{{"/bin/sh", "-c", std::string("printf ") + letter + " >>" + log}}};
}

TEST(TargetTest, SharedSidesAreMeasuredOnceARoundAndEveryTargetsRoundsSpreadOverTheRun) {
    TempDirectory directory;
    const std::string log = directory.path("log");
    const Side a = logging_side(log, 'a');
    const Side b = logging_side(log, 'b');
    const Side c = logging_side(log, 'c');
    // Side a is shared by targets of two and three rounds and so runs three times, not five. The
    // limits do not matter here, as only the order is checked.
    const std::vector<Target> targets = {
        {"b vs a", b, a, 10, 2},
        {"d alone", logging_side(log, 'd'), std::nullopt, 10, 1},
        {"c vs a", c, a, 10, 3},
    };
    std::vector<std::string> told;
    measure_targets(targets, [&](const Target& target, const TargetResult&) { told.push_back(target.name); });
    // Results are told in the order of the list, whatever order the sides were measured in.
    EXPECT_EQ(told, (std::vector<std::string>{"b vs a", "d alone", "c vs a"}));
    // b, a and c in three rounds, each starting one side further on, b only in the two its target needs;
    // d's one round halfway through them.
    EXPECT_EQ(read_file(log), std::string("bac") + "acb" + "d" + "ca");
}

TEST(TargetTest, EverySideComesRightAfterEveryOtherEquallyOften) {
    // Four sides need four rounds, three need six (their square also runs backwards).
    for (const std::string letters : {"abcd", "abc"}) {
        TempDirectory directory;
        const std::string log = directory.path("log");
        std::vector<Side> sides;
        for (const char letter : letters) sides.push_back(logging_side(log, letter));
        // Four sides give 4 rounds of 3 neighbouring pairs, 12 in all: each of the 4 * 3 ordered
        // pairs once. Three sides give 6 rounds of 2 pairs, again 12, so each of the 3 * 2 ordered
        // pairs comes twice.
        const int rounds = letters.size() % 2 == 0 ? int(letters.size()) : 2 * int(letters.size());
        std::vector<Target> targets;
        // All targets share the first side and the number of rounds, so each round measures each
        // side once and the log can be cut into rows of equal length.
        for (std::size_t i = 1; i < sides.size(); ++i) targets.push_back({"vs a", sides[i], sides[0], 10, rounds});
        measure_targets(targets, [](const Target&, const TargetResult&) {});
        const std::string order = read_file(log);
        ASSERT_EQ(order.size(), letters.size() * std::size_t(rounds)) << order;
        std::map<std::string, int> after;  // "xy": how often y came right after x in a round
        for (std::size_t round = 0; round < std::size_t(rounds); ++round) {
            std::string row = order.substr(round * letters.size(), letters.size());
            std::string sorted = row;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, letters) << "round " << round << " of " << order;
            // Pairs are counted within a row only; the step from one round to the next is left
            // out.
            for (std::size_t i = 1; i < row.size(); ++i) ++after[row.substr(i - 1, 2)];
        }
        const int expected = letters.size() % 2 == 0 ? 1 : 2;
        // A pair that never came up has no entry, and the loop below would pass over it; the
        // number of entries shows that none is missing.
        EXPECT_EQ(after.size(), letters.size() * (letters.size() - 1)) << order;
        for (const auto& [pair, count] : after) EXPECT_EQ(count, expected) << pair << " in " << order;
    }
}

TEST(TargetTest, EachTargetJudgesTheFiguresOfItsOwnSides) {
    const Side one{"one second", FreshProcess{}};
    const Side two{"two seconds", FreshProcess{}};
    const Side four{"four seconds", FreshProcess{}};
    std::vector<Target> targets = {
        {"two vs one", two, one, 1.5, 3},
        {"four vs one", four, one, 5, 3},
        {"four beyond two", four, two, 2, 3, Judged::Value, Compared::Difference},
        {"one alone", one, std::nullopt, 1, 1},
    };
    struct Expected {
        double ratio;
        Verdict verdict;
        double measured;
    };
    // In turn: 2 / 1 = 2 is over 1.5; 4 / 1 = 4 is within 5; 4 - 2 = 2 is just at its limit, which
    // still counts as met; and 1 is at its limit too. The last number is the measured side's own
    // figure, so the third target has 4 there beside a difference of 2.
    const Expected expected[] = {
        {2, Verdict::Missed, 2}, {4, Verdict::Met, 4}, {2, Verdict::Met, 4}, {1, Verdict::Met, 1}};
    std::size_t told = 0;
    measure_targets(targets, [&](const Target& target, const TargetResult& result) {
        // Guards the array if there are too many results, but leaves only the lambda; the count
        // after the run catches too few.
        ASSERT_LT(told, std::size(expected));
        const Expected& want = expected[told++];
        EXPECT_EQ(result.ratio.median, want.ratio) << target.name;
        // Each round gives the same figures, so the interval shrinks to the median.
        EXPECT_EQ(result.ratio.interval.low, want.ratio) << target.name;
        EXPECT_EQ(result.ratio.interval.high, want.ratio) << target.name;
        EXPECT_EQ(result.verdict, want.verdict) << target.name;
        EXPECT_EQ(result.measured_median.value, want.measured) << target.name;
    });
    EXPECT_EQ(told, std::size(expected));
}

}  // namespace
}  // namespace tavu::test::bench
