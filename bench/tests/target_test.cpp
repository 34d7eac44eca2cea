#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/tests/support/temp_directory.hpp"
#include "target.hpp"
#include "test_scenarios.hpp"

namespace tavu::test::bench {
namespace {

// A side that leaves its letter in `log` each time it is measured.
Side logging_side(const std::string& log, char letter) {
    return Side{std::string("side ") + letter,
                Command{{"/bin/sh", "-c", std::string("printf ") + letter + " >>" + log}}};
}

TEST(TargetTest, SharedSidesAreMeasuredOnceARoundAndEveryTargetsRoundsSpreadOverTheRun) {
    TempDirectory directory;
    const std::string log = directory.path("log");
    const Side a = logging_side(log, 'a');
    const Side b = logging_side(log, 'b');
    const Side c = logging_side(log, 'c');
    const std::vector<Target> targets = {
        {"b vs a", b, a, 10, 2},
        {"d alone", logging_side(log, 'd'), std::nullopt, 10, 1},
        {"c vs a", c, a, 10, 3},
    };
    std::vector<std::string> told;
    measure_targets(targets, [&](const Target& target, const TargetResult&) { told.push_back(target.name); });
    EXPECT_EQ(told, (std::vector<std::string>{"b vs a", "d alone", "c vs a"}));
    // b, a and c in three rounds, each starting one side further on, b only in the two its target needs;
    // d's one round halfway through them.
    EXPECT_EQ(read_file(log), std::string("bac") + "acb" + "d" + "ca");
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
    const Expected expected[] = {
        {2, Verdict::Missed, 2}, {4, Verdict::Met, 4}, {2, Verdict::Met, 4}, {1, Verdict::Met, 1}};
    std::size_t told = 0;
    measure_targets(targets, [&](const Target& target, const TargetResult& result) {
        ASSERT_LT(told, std::size(expected));
        const Expected& want = expected[told++];
        EXPECT_EQ(result.ratio.median, want.ratio) << target.name;
        EXPECT_EQ(result.ratio.interval.low, want.ratio) << target.name;
        EXPECT_EQ(result.ratio.interval.high, want.ratio) << target.name;
        EXPECT_EQ(result.verdict, want.verdict) << target.name;
        EXPECT_EQ(result.measured_median.value, want.measured) << target.name;
    });
    EXPECT_EQ(told, std::size(expected));
}

}  // namespace
}  // namespace tavu::test::bench
