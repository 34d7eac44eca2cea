/*
 * Checks the steps that turn the full test table into the list to run. select_tests takes the
 * options and the table by move and applies name filters, skip filters, the should-panic exclusion
 * and the ignored mode. select_shard then has its own test for picking one slice of a list, and
 * benchmarks_as_tests for turning benchmark bodies into ones that run as tests. Small builders
 * make the tables, and names_of reduces a result to its names, so that a single comparison checks
 * both membership and order.
 */
#include "selection/selection.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavu::test {
namespace {

const std::string HARDWARE_TEST = "generated_compute_exchange_graph_runs_end_to_end";

// A named function rather than a lambda, because the conversion test compares its address to prove
// that a plain test body passes through unchanged.
BodyResult passing_body() { return BodyResult::success(); }
BodyResult passing_bench(BenchContext&) { return BodyResult::success(); }

// The reason is set only together with the mark, so a test with ignore_message but no mark must
// have had its mark cleared by the code under test.
TestCase make_test(std::string name, bool ignore = false, PanicExpectation panic = NotExpected{}) {
    TestDescriptor descriptor;
    descriptor.name = std::move(name);
    descriptor.ignore = ignore;
    if (ignore) {
        descriptor.ignore_message = "needs hardware";
    }
    descriptor.panic_expectation = std::move(panic);
    return TestCase{std::move(descriptor), TestFunction{passing_body}};
}

std::vector<TestCase> make_table(const std::vector<std::string>& names) {
    std::vector<TestCase> table;
    for (const std::string& name : names) {
        table.push_back(make_test(name));
    }
    return table;
}

std::vector<std::string> names_of(const std::vector<TestCase>& tests) {
    std::vector<std::string> names;
    for (const TestCase& test : tests) {
        names.push_back(test.descriptor.name);
    }
    return names;
}

// Rows fill this by position, and the two string lists look alike: the first selects, the second
// skips.
struct FilterCase {
    const char* what;
    std::vector<std::string> filters;
    std::vector<std::string> skip_filters;
    bool exact = false;
    std::vector<std::string> selected;
};

TEST(SelectTests, FiltersOnTheHardwareTable) {
    // Exact mode governs skips as well as filters: skipping "graph" drops the test in substring
    // mode, but under exact it is compared with the whole name and drops nothing.
    const std::vector<FilterCase> cases = {
        {"no filter", {}, {}, false, {HARDWARE_TEST}},
        {"substring", {"exchange_graph"}, {}, false, {HARDWARE_TEST}},
        {"substring under exact", {"exchange_graph"}, {}, true, {}},
        {"full name under exact", {HARDWARE_TEST}, {}, true, {HARDWARE_TEST}},
        {"case-sensitive", {"EXCHANGE_GRAPH"}, {}, false, {}},
        {"matches nothing", {"nothing_like_it"}, {}, false, {}},
        {"skip", {}, {"graph"}, false, {}},
        {"filter and skip both match", {"graph"}, {"graph"}, false, {}},
        {"skip substring under exact", {}, {"graph"}, true, {HARDWARE_TEST}},
        {"empty filter", {""}, {}, false, {HARDWARE_TEST}},
        {"empty filter under exact", {""}, {}, true, {}},
    };
    for (const FilterCase& c : cases) {
        RunOptions options;
        options.filters = c.filters;
        options.skip_filters = c.skip_filters;
        options.exact_match = c.exact;
        std::vector<TestCase> table;
        // Marked ignored, so the loop below can check that filtering leaves the mark alone.
        table.push_back(make_test(HARDWARE_TEST, true));
        // Read before the move, after which the table's size can't be relied on.
        const std::size_t table_size = table.size();
        const std::vector<TestCase> selected = select_tests(options, std::move(table));
        EXPECT_EQ(names_of(selected), c.selected) << c.what;
        // The table has one entry, so the number filtered out is 1 when nothing is expected and 0
        // otherwise.
        EXPECT_EQ(table_size - selected.size(), c.selected.empty() ? 1u : 0u) << c.what << ": filtered-out count";
        for (const TestCase& test : selected) {
            EXPECT_TRUE(test.descriptor.ignore) << c.what << ": the ignore mark stays by default";
        }
    }
}

TEST(SelectTests, SeveralFiltersKeepTableOrder) {
    // In the first row "mod_b" comes before "mod_a::one" among the filters, yet mod_a::one comes
    // first in the result: order follows the table. In the exact row "mod_a" is only a prefix of a
    // name, so it adds nothing.
    const std::vector<FilterCase> cases = {
        {"any filter selects", {"mod_b", "mod_a::one"}, {}, false, {"mod_a::one", "mod_b::one", "mod_b::two"}},
        {"exact names", {"mod_b::two", "mod_a::one", "mod_a"}, {}, true, {"mod_a::one", "mod_b::two"}},
        {"skip wins over filter", {"mod_"}, {"two", "zzz"}, false, {"mod_a::one", "mod_b::one", "mod_c::three"}},
        {"skip only", {}, {"mod_b"}, false, {"mod_a::one", "mod_c::three"}},
        {"empty filter among others",
         {"zzz", ""},
         {},
         false,
         {"mod_a::one", "mod_b::one", "mod_b::two", "mod_c::three"}},
    };
    for (const FilterCase& c : cases) {
        RunOptions options;
        options.filters = c.filters;
        options.skip_filters = c.skip_filters;
        options.exact_match = c.exact;
        const std::vector<TestCase> selected =
            select_tests(options, make_table({"mod_a::one", "mod_b::one", "mod_b::two", "mod_c::three"}));
        EXPECT_EQ(names_of(selected), c.selected) << c.what;
    }
}

// Expected and ExpectedWithMessage must both go, while an ignored test without an expectation
// stays. The first pass, with default options, shows that it is the flag that removes them.
TEST(SelectTests, ExcludeShouldPanicDropsEveryPanicExpectation) {
    std::vector<TestCase> table;
    table.push_back(make_test("expects_nothing"));
    table.push_back(make_test("expects_panic", false, Expected{}));
    table.push_back(make_test("expects_message", false, ExpectedWithMessage{"boom"}));
    table.push_back(make_test("also_expects_nothing", true));

    RunOptions keep_all;
    EXPECT_EQ(
        names_of(select_tests(keep_all, std::move(table))),
        (std::vector<std::string>{"expects_nothing", "expects_panic", "expects_message", "also_expects_nothing"}));

    // The table was moved from, which leaves its contents unspecified; clear() gives it a known
    // empty state before it is filled again.
    table.clear();
    table.push_back(make_test("expects_nothing"));
    table.push_back(make_test("expects_panic", false, Expected{}));
    table.push_back(make_test("expects_message", false, ExpectedWithMessage{"boom"}));
    table.push_back(make_test("also_expects_nothing", true));
    RunOptions exclude;
    exclude.exclude_must_panic = true;
    EXPECT_EQ(names_of(select_tests(exclude, std::move(table))),
              (std::vector<std::string>{"expects_nothing", "also_expects_nothing"}));
}

// RespectIgnore keeps every test and every mark. IncludeIgnored keeps every test but clears the
// marks, and OnlyIgnored drops the unmarked test and clears the marks on the rest, so that they
// will run.
TEST(SelectTests, IgnoredModes) {
    struct Selected {
        std::string name;
        bool ignore;
        // Lets EXPECT_EQ compare whole vectors, so name, mark and order are checked at once.
        bool operator==(const Selected&) const = default;
    };
    struct Case {
        IgnoredMode mode;
        std::vector<Selected> selected;
    };
    const Case cases[] = {
        {IgnoredMode::RespectIgnore, {{"hardware", true}, {"plain", false}, {"second_hardware", true}}},
        {IgnoredMode::IncludeIgnored, {{"hardware", false}, {"plain", false}, {"second_hardware", false}}},
        {IgnoredMode::OnlyIgnored, {{"hardware", false}, {"second_hardware", false}}},
    };
    for (const Case& c : cases) {
        std::vector<TestCase> table;
        table.push_back(make_test("hardware", true));
        table.push_back(make_test("plain", false));
        table.push_back(make_test("second_hardware", true));
        RunOptions options;
        options.ignored_mode = c.mode;
        const std::vector<TestCase> result = select_tests(options, std::move(table));
        std::vector<Selected> selected;
        for (const TestCase& test : result) {
            selected.push_back({test.descriptor.name, test.descriptor.ignore});
            // "plain" was built without a reason, so it has none to keep.
            if (test.descriptor.name != "plain") {
                EXPECT_EQ(test.descriptor.ignore_message, std::optional<std::string>("needs hardware"))
                    << "clearing the mark keeps the reason";
            }
        }
        EXPECT_EQ(selected, c.selected) << "mode " << static_cast<int>(c.mode);
    }
}

// A test must pass both conditions: hardware_b fails the "_a" filter, plain_a passes it but
// carries no ignore mark, and hardware_a alone is left.
TEST(SelectTests, IgnoredModeAppliesAfterFilters) {
    std::vector<TestCase> table;
    table.push_back(make_test("hardware_a", true));
    table.push_back(make_test("hardware_b", true));
    table.push_back(make_test("plain_a", false));
    RunOptions options;
    options.ignored_mode = IgnoredMode::OnlyIgnored;
    options.filters = {"_a"};
    const std::vector<TestCase> selected = select_tests(options, std::move(table));
    EXPECT_EQ(names_of(selected), std::vector<std::string>{"hardware_a"});
}

// Keeps no count; its body just succeeds. The conversion test needs a heap object whose address it
// can follow.
class CountingBench : public BenchObject {
public:
    BodyResult run(BenchContext&) override { return BodyResult::success(); }
};

// The end-to-end sharding tests cover ordinary counts; these are the totals near the edges.
TEST(SelectShard, KeepsEveryTotalthEntryFromTheIndex) {
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t index, total;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {0, 1, {"a", "b", "c", "d", "e"}},
        {1, 2, {"b", "d"}},
        {2, 3, {"c"}},
        {4, 5, {"e"}},
        {5, 6, {}},       // more shards than tests: the last ones are empty
        {0, MAX, {"a"}},  // no step past the end wraps around
        {MAX - 1, MAX, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.total));
        EXPECT_EQ(names_of(select_shard(make_table({"a", "b", "c", "d", "e"}), TestShard{c.index, c.total})), c.kept);
    }
}

TEST(BenchmarksAsTests, ConvertsBenchmarkBodiesAndKeepsNamesAndOrder) {
    std::vector<TestCase> tests;
    tests.push_back(make_test("plain_function"));
    // make_test supplies just the descriptor here; its body is replaced by a benchmark.
    tests.push_back(TestCase{make_test("static_bench").descriptor, BenchFunction{passing_bench}});
    auto bench = std::make_unique<CountingBench>();
    // Taken before the move below empties the unique_ptr.
    const BenchObject* bench_address = bench.get();
    tests.push_back(TestCase{make_test("dynamic_bench").descriptor, BenchClosure{std::move(bench)}});
    tests.push_back(TestCase{make_test("closure").descriptor, TestClosure{[] { return BodyResult::success(); }}});
    tests.push_back(TestCase{make_test("already_run_once").descriptor, BenchFunctionAsTest{passing_bench}});
    // Also taken before the move, to have names to compare the converted list with.
    const std::vector<std::string> names = names_of(tests);

    const std::vector<TestCase> converted = benchmarks_as_tests(std::move(tests));

    EXPECT_EQ(names_of(converted), names);
    // ASSERT, because the lines below index the list. Likewise each ASSERT on a body's type guards
    // the std::get after it, which would throw on another alternative.
    ASSERT_EQ(converted.size(), 5u);
    ASSERT_TRUE(std::holds_alternative<TestFunction>(converted[0].body));
    EXPECT_EQ(std::get<TestFunction>(converted[0].body).function, &passing_body);
    ASSERT_TRUE(std::holds_alternative<BenchFunctionAsTest>(converted[1].body));
    EXPECT_EQ(std::get<BenchFunctionAsTest>(converted[1].body).function, &passing_bench);
    ASSERT_TRUE(std::holds_alternative<BenchClosureAsTest>(converted[2].body));
    // The same address shows that the benchmark object was handed over, not copied or built anew.
    EXPECT_EQ(std::get<BenchClosureAsTest>(converted[2].body).bench.get(), bench_address);
    ASSERT_TRUE(std::holds_alternative<TestClosure>(converted[3].body));
    EXPECT_TRUE(std::get<TestClosure>(converted[3].body).closure().ok());
    // Calling the closure shows that it still works after being moved through the conversion.
    EXPECT_TRUE(std::holds_alternative<BenchFunctionAsTest>(converted[4].body));
    for (const TestCase& test : converted) {
        EXPECT_FALSE(is_benchmark_body(test.body)) << test.descriptor.name;
    }
}

}  // namespace
}  // namespace tavu::test
