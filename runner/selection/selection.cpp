/*
 * Narrows and transforms the list of test cases by value: each function takes a list, changes or
 * picks from it, and returns it with the relative order kept. Shards are cut from an already
 * selected list, so their positions count selected entries, not table entries.
 */
#include "selection/selection.hpp"

#include <algorithm>

#include "base/overloaded.hpp"
#include "selection/name_matcher.hpp"

namespace tavu::test {

std::vector<TestCase> select_tests(const RunOptions& options, std::vector<TestCase> tests) {
    // An empty filter list must be skipped, because a matcher without filters matches nothing and
    // would remove every test.
    if (!options.filters.empty()) {
        const NameMatcher filters(options.filters, options.exact_match);
        std::erase_if(tests, [&](const TestCase& test) { return !filters.matches(test.descriptor.name); });
    }
    if (!options.skip_filters.empty()) {
        const NameMatcher skip_filters(options.skip_filters, options.exact_match);
        std::erase_if(tests, [&](const TestCase& test) { return skip_filters.matches(test.descriptor.name); });
    }
    if (options.exclude_must_panic) {
        std::erase_if(tests, [](const TestCase& test) { return requires_panic(test.descriptor.panic_expectation); });
    }
    switch (options.ignored_mode) {
        // Ignored tests stay in the list with their flag set.
        case IgnoredMode::RespectIgnore: break;
        case IgnoredMode::IncludeIgnored:
            for (TestCase& test : tests) {
                test.descriptor.ignore = false;
            }
            break;
        case IgnoredMode::OnlyIgnored:
            // Erase before clearing the flags; in the other order every test would look unignored
            // and be removed.
            std::erase_if(tests, [](const TestCase& test) { return !test.descriptor.ignore; });
            for (TestCase& test : tests) {
                test.descriptor.ignore = false;
            }
            break;
    }
    return tests;
}

std::vector<TestCase> select_shard(std::vector<TestCase> selected, const TestShard& shard) {
    std::vector<TestCase> kept;
    // Steps of `total` from `index`; a total beyond the selection's size keeps at most one entry.
    for (std::uint64_t at = shard.index; at < selected.size(); at += shard.total) {
        kept.push_back(std::move(selected[at]));
        // Stops before `at` would pass the end, so adding a huge total cannot wrap around. With 10
        // entries, index 1 and total 4, it keeps 1, 5 and 9, and stops at 9 because 10 - 9 is at
        // most 4.
        if (selected.size() - at <= shard.total) break;
    }
    return kept;
}

std::vector<TestCase> benchmarks_as_tests(std::vector<TestCase> tests) {
    for (TestCase& test : tests) {
        // Built as a separate value because the visitor works on references into `test.body`;
        // assigning to it inside the visit could destroy the alternative being read. Bodies that
        // are already tests pass through with their kind unchanged.
        TestBody run_once =
            std::visit(Overloaded{
                           [](BenchFunction& bench) -> TestBody { return BenchFunctionAsTest{bench.function}; },
                           [](BenchClosure& bench) -> TestBody { return BenchClosureAsTest{std::move(bench.bench)}; },
                           [](TestFunction& body) -> TestBody { return body; },
                           [](BenchFunctionAsTest& body) -> TestBody { return body; },
                           [](TestClosure& body) -> TestBody { return std::move(body); },
                           [](BenchClosureAsTest& body) -> TestBody { return std::move(body); },
                       },
                       test.body);
        test.body = std::move(run_once);
    }
    return tests;
}

}  // namespace tavu::test
