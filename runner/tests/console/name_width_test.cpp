/*
 * Checks the width that name_width gives for small tables of tests: the byte length of the longest
 * benchmark name, or of the last entry's name when no entry counts as a benchmark. Each row lists
 * names with a Body value, entry turns them into TestCase objects holding one of six body forms,
 * and the result is compared with the row's width.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console_run.hpp"
#include "console/name_width.hpp"

namespace tavu::test {
namespace {

BodyResult test_body() { return BodyResult::success(); }
BodyResult bench_body(BenchContext&) { return BodyResult::success(); }

class NoopBench : public BenchObject {
public:
    BodyResult run(BenchContext&) override { return BodyResult::success(); }
};

enum class Body { Test, Bench, BenchAsTest, Closure, BenchClosure, BenchClosureAsTest };

TestCase entry(std::string name, Body body) {
    TestDescriptor descriptor;
    descriptor.name = std::move(name);
    switch (body) {
        case Body::Test: return {descriptor, TestFunction{test_body}};
        case Body::Bench: return {descriptor, BenchFunction{bench_body}};
        case Body::BenchAsTest: return {descriptor, BenchFunctionAsTest{bench_body}};
        case Body::Closure: return {descriptor, TestClosure{test_body}};
        case Body::BenchClosure: return {descriptor, BenchClosure{std::make_unique<NoopBench>()}};
        case Body::BenchClosureAsTest: return {descriptor, BenchClosureAsTest{std::make_unique<NoopBench>()}};
    }
    // Reached only if body holds no named enumerator, since each case above returns; it keeps the
    // function from running off its end without a value.
    return {descriptor, TestFunction{test_body}};
}

TEST(NameWidth, GreatestKeyLastEntryWins) {
    struct Entry {
        const char* name;
        Body body;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::size_t width;
    };
    // Without a benchmark, longer names further up don't count: "a_long_test_name" has 16 bytes,
    // yet the last entry "short" sets the width to 5. With benchmarks the position doesn't count:
    // "b::longer" comes first and its 9 bytes win over the 4 of "b::s".
    const std::vector<Case> cases = {
        {"empty list", {}, 0},
        {"tests only: the last name", {{"a_long_test_name", Body::Test}, {"short", Body::Closure}}, 5},
        {"one benchmark", {{"a_long_test_name", Body::Test}, {"bench", Body::Bench}, {"x", Body::Test}}, 5},
        {"longest benchmark", {{"b::longer", Body::BenchClosure}, {"b::s", Body::Bench}, {"t", Body::Test}}, 9},
        {"run-once forms count as tests",
         {{"bench", Body::Bench},
          {"very_long_run_once", Body::BenchAsTest},
          {"another_run_once", Body::BenchClosureAsTest}},
         5},
        {"tests only, run-once forms", {{"abc", Body::BenchAsTest}, {"ab", Body::BenchClosureAsTest}}, 2},
    };
    for (const Case& c : cases) {
        std::vector<TestCase> tests;
        for (const Entry& e : c.entries) {
            tests.push_back(entry(e.name, e.body));
        }
        EXPECT_EQ(name_width(tests), c.width) << c.what;
    }
}

TEST(NameWidth, CountsBytesNotCharacters) {
    std::vector<TestCase> tests;
    tests.push_back(entry("b::\xc3\xa4", Body::Bench));  // 3 bytes and a two-byte letter
    EXPECT_EQ(name_width(tests), 5u);
}

}  // namespace
}  // namespace tavu::test
