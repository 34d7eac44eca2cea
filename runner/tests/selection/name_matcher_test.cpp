/*
 * Checks NameMatcher in two ways. A table of hand-picked filters pins the edge cases, in both
 * substring and exact mode. A random run then compares the matcher with contains_any, a plain
 * search that tries one filter after another and so serves as the reference. The random run covers
 * substring mode alone, which leaves exact matching to the table.
 */
#include "selection/name_matcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tavu::test {
namespace {

// With no filters this returns false, as any_of does on an empty range; the random test builds at
// least one filter each round.
bool contains_any(std::string_view name, const std::vector<std::string>& filters) {
    return std::any_of(filters.begin(), filters.end(),
                       [&](const std::string& f) { return name.find(f) != std::string_view::npos; });
}

TEST(NameMatcher, SubstringsAndExactNames) {
    struct Case {
        std::vector<std::string> filters;
        bool exact;
        std::string name;
        bool matches;
    };
    const Case cases[] = {
        {{"graph"}, false, "generated_compute_exchange_graph_runs", true},
        {{"GRAPH"}, false, "generated_compute_exchange_graph_runs", false},  // case-sensitive
        {{""}, false, "anything", true},                                     // empty filter: every name
        {{""}, true, "anything", false},                                     // no name is empty
        {{"she", "he", "hers"}, false, "ushers", true},
        {{"she", "hers"}, false, "usher", true},  // found through a failure link
        {{"abcd", "bcx"}, false, "abcx", true},   // the longer prefix fails over to the other
        {{"abcd", "bcx"}, false, "abcy", false},
        {{"aab"}, false, "aaab", true},  // restart inside a repeated prefix
        {{"parser::"}, true, "parser::", true},
        {{"parser::"}, true, "parser::accepts", false},
        {{"\xC3\xA9t\xC3\xA9"}, false, "name \xC3\xA9t\xC3\xA9", true},
        {{"a", "b"}, true, "b", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameMatcher(c.filters, c.exact).matches(c.name), c.matches) << c.name;
    }
}

// Many overlapping filters over a small alphabet, where failure links do most of the work.
TEST(NameMatcher, AgreesWithOneSearchPerFilter) {
    // The fixed seed makes each run draw the same words, so a failure can be repeated.
    std::mt19937 random(20261217);
    const auto word = [&](std::size_t max_length) {
        // Length runs from 1 to max_length, so an empty filter is not drawn here.
        std::string text(1 + random() % max_length, 'a');
        for (char& c : text) c = static_cast<char>('a' + random() % 3);
        return text;
    };
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> filters;
        for (std::size_t i = 0, count = 1 + random() % 12; i < count; ++i) filters.push_back(word(5));
        const NameMatcher matcher(filters, false);
        // One matcher answers 200 names, so state left over from an earlier match would show up as
        // a disagreement.
        for (int i = 0; i < 200; ++i) {
            const std::string name = word(14);
            ASSERT_EQ(matcher.matches(name), contains_any(name, filters)) << name;
        }
    }
}

}  // namespace
}  // namespace tavu::test
