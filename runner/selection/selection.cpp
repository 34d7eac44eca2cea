#include "tavu/selection/selection.hpp"

#include <algorithm>

namespace tavu::test {

namespace {

bool name_matches(std::string_view name, std::string_view filter, bool exact_match) {
    return exact_match ? name == filter : name.find(filter) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& filters, bool exact_match) {
    return std::any_of(filters.begin(), filters.end(),
                       [&](const std::string& filter) { return name_matches(name, filter, exact_match); });
}

}  // namespace

std::vector<TestCase> select_tests(const RunOptions& options, std::vector<TestCase> tests) {
    const auto name_matches_one_of = [&](const TestCase& test, const std::vector<std::string>& filters) {
        return matches_any(test.descriptor.name, filters, options.exact_match);
    };
    if (!options.filters.empty()) {
        std::erase_if(tests, [&](const TestCase& test) { return !name_matches_one_of(test, options.filters); });
    }
    if (!options.skip_filters.empty()) {
        std::erase_if(tests, [&](const TestCase& test) { return name_matches_one_of(test, options.skip_filters); });
    }
    if (options.exclude_must_panic) {
        std::erase_if(tests, [](const TestCase& test) { return requires_panic(test.descriptor.panic_expectation); });
    }
    switch (options.ignored_mode) {
        case IgnoredMode::RespectIgnore:
            break;
        case IgnoredMode::IncludeIgnored:
            for (TestCase& test : tests) {
                test.descriptor.ignore = false;
            }
            break;
        case IgnoredMode::OnlyIgnored:
            std::erase_if(tests, [](const TestCase& test) { return !test.descriptor.ignore; });
            for (TestCase& test : tests) {
                test.descriptor.ignore = false;
            }
            break;
    }
    return tests;
}

std::vector<TestCase> benchmarks_as_tests(std::vector<TestCase> tests) {
    for (TestCase& test : tests) {
        TestBody run_once = std::visit(
            Overloaded{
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
