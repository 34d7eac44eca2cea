/*
 * Checks the shuffled run order and the choice of its seed. The order tests pin exact results for
 * given seeds, over plain strings, numbered pairs and TestCase lists, so a change to the algorithm
 * that would reorder a run for a known seed fails here. The seed tests pass resolve_shuffle_seed a
 * fake clock that can count its reads, and call clock_seed directly for the conversion to
 * nanoseconds. Only the last test reads the real clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"
#include "selection/selection.hpp"
#include "selection/shuffle.hpp"
#include "selection/shuffle_seed.hpp"

namespace tavu::test {
namespace {

// Takes the list by value, so callers can shuffle one list under several seeds. The key lambda
// names its return type because it would otherwise return a copy of each string.
std::vector<std::string> shuffled(std::uint64_t seed, std::vector<std::string> names) {
    shuffle_run_order(seed, names, [](const std::string& name) -> const std::string& { return name; });
    return names;
}

using Names = std::vector<std::string>;

TEST(ShuffleRunOrder, WorkedExample) {
    const Names names = {"a", "b", "c", "d", "e"};
    EXPECT_EQ(shuffled(0, names), (Names{"b", "d", "e", "a", "c"}));
    EXPECT_EQ(shuffled(1, names), (Names{"c", "b", "d", "e", "a"}));
    EXPECT_EQ(shuffled(42, names), (Names{"c", "e", "b", "d", "a"}));
}

TEST(ShuffleRunOrder, SameSeedAndNamesGiveSameOrder) {
    const Names names = {"mod::alpha", "mod::beta", "mod::gamma", "other::delta", "other::epsilon", "zeta"};
    // Covers both ends of the 64-bit range and a value between them.
    for (std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{0xffffffffffffffff}}) {
        const Names first = shuffled(seed, names);
        EXPECT_EQ(shuffled(seed, names), first);
        // Equal results alone would not reveal a name lost or repeated in both runs.
        EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), names.begin(), names.end()));
    }
}

TEST(ShuffleRunOrder, EmptyAndSingleLists) {
    EXPECT_EQ(shuffled(7, {}), Names{});
    EXPECT_EQ(shuffled(7, {"generated_compute_exchange_graph_runs_end_to_end"}),
              Names{"generated_compute_exchange_graph_runs_end_to_end"});
}

TEST(ShuffleRunOrder, NumberedEntriesTravelWithTheirTests) {
    BodyResult (*body)() = [] { return BodyResult::success(); };
    std::vector<std::pair<std::uint64_t, TestCase>> numbered;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        TestDescriptor descriptor;
        descriptor.name = name;
        // The size is read before the entry is added, so the numbers run from 0 to 4 in table
        // order.
        numbered.emplace_back(numbered.size(), TestCase{descriptor, TestFunction{body}});
    }
    // Seed 0 over the same five names must give b, d, e, a, c as in WorkedExample; each number
    // then shows the entry's old place, with b still carrying 1.
    shuffle_run_order(0, numbered,
                      [](const auto& entry) -> const std::string& { return entry.second.descriptor.name; });

    std::vector<std::pair<std::uint64_t, std::string>> order;
    for (const auto& [index, test] : numbered) {
        order.emplace_back(index, test.descriptor.name);
    }
    EXPECT_EQ(order,
              (std::vector<std::pair<std::uint64_t, std::string>>{{1, "b"}, {3, "d"}, {4, "e"}, {0, "a"}, {2, "c"}}));
}

TEST(ShuffleRunOrder, TestCaseListsShuffleByDescriptorName) {
    BodyResult (*body)() = [] { return BodyResult::success(); };
    std::vector<TestCase> tests;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        TestDescriptor descriptor;
        descriptor.name = name;
        tests.push_back(TestCase{descriptor, TestFunction{body}});
    }
    // The overload without a key function; it must agree with the plain string list under seed 42.
    shuffle_run_order(42, tests);
    Names order;
    for (const TestCase& test : tests) {
        order.push_back(test.descriptor.name);
    }
    EXPECT_EQ(order, (Names{"c", "e", "b", "d", "a"}));
}

// The returned clock keeps the pointer, so the counter must outlive it.
WallClock fixed_clock(WallClockReading reading, int* reads = nullptr) {
    return [reading, reads] {
        if (reads != nullptr) {
            ++*reads;
        }
        return reading;
    };
}

TEST(ResolveShuffleSeed, ExplicitSeedWinsWithoutReadingTheClock) {
    struct Case {
        bool shuffle;
        std::optional<std::uint64_t> explicit_seed;
        std::optional<std::uint64_t> seed;
        int clock_reads;
    };
    const WallClockReading now{false, Duration{1'700'000'000, 123'456'789}};
    // An explicit seed counts even when `shuffle` is off, and an explicit 0 is a seed, not a
    // missing one. The last row is seconds times 10^9 plus nanoseconds.
    const Case cases[] = {
        {false, std::nullopt, std::nullopt, 0},
        {false, 7, 7, 0},
        {true, 7, 7, 0},
        {true, 0, 0, 0},
        {true, std::nullopt, 1'700'000'000'123'456'789, 1},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.shuffle = c.shuffle;
        options.shuffle_seed = c.explicit_seed;
        int reads = 0;
        EXPECT_EQ(resolve_shuffle_seed(options, fixed_clock(now, &reads)), c.seed);
        EXPECT_EQ(reads, c.clock_reads);
    }
}

TEST(ResolveShuffleSeed, ClockSeedWrapsToSixtyFourBits) {
    // 18,446,744,074 s is just past 2^64 ns = 18,446,744,073,709,551,616 ns: the seed is the excess.
    EXPECT_EQ(*clock_seed({false, Duration{18'446'744'074, 0}}), 290'448'384u);
    // One nanosecond below 2^64, the largest value that fits without wrapping.
    EXPECT_EQ(*clock_seed({false, Duration{18'446'744'073, 709'551'615}}), 0xffffffffffffffffu);
    EXPECT_EQ(*clock_seed({false, Duration{0, 0}}), 0u);
    EXPECT_EQ(*clock_seed({false, Duration{1, 1}}), 1'000'000'001u);
}

TEST(ResolveShuffleSeed, ClockBefore1970IsAnError) {
    // The flag puts the reading before the epoch and the distance stays positive, so this is 1.5 s
    // before 1970.
    const Result<std::uint64_t, std::string> seed = clock_seed({true, Duration{1, 500'000'000}});
    ASSERT_FALSE(seed.has_value());
    EXPECT_EQ(seed.error(), "the clock reads 1.500000000s before 1970-01-01 00:00:00 UTC");
}

TEST(ResolveShuffleSeed, ClockBefore1970PanicsWhenShuffling) {
    RunOptions options;
    options.shuffle = true;
    // Caught by hand because the payload text is checked too. If nothing is thrown, FAIL() ends
    // the test.
    try {
        (void)resolve_shuffle_seed(options, fixed_clock({true, Duration{0, 1}}));
        FAIL() << "no panic";
    } catch (const PanicException& panic) {
        EXPECT_EQ(std::get<std::string>(panic.payload()),
                  "Failed to get system time: the clock reads 0.000000001s before 1970-01-01 00:00:00 UTC");
    }
}

TEST(ResolveShuffleSeed, SystemClockReadsAfter1970) {
    // Depends on the machine's clock being set correctly. The bound on nanos checks that whole
    // seconds were carried into secs.
    const WallClockReading now = read_system_clock();
    EXPECT_FALSE(now.before_epoch);
    EXPECT_GT(now.distance.secs, 1'600'000'000u);  // later than September 2020
    EXPECT_LT(now.distance.nanos, 1'000'000'000u);
}

}  // namespace
}  // namespace tavu::test
