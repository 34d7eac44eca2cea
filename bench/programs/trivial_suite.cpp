// A suite of 10,000 tests that do nothing, for timing the report formats on the whole program. With
// TAVU_BENCH_ABORT_AT=N the test of that number aborts its process instead: a supervised run's resume.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "console/console_run.hpp"
#include "console/run_main.hpp"
#include "records/test_case.hpp"

int main() {
    using namespace tavu::test;
    constexpr std::size_t TEST_COUNT = 10'000;
    std::vector<TestCase> tests;
    tests.reserve(TEST_COUNT);
    for (std::size_t i = 0; i < TEST_COUNT; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "bench::trivial::test_%05zu", i);
        TestDescriptor descriptor;
        descriptor.name = name;
        descriptor.source_file = "bench/programs/trivial_suite.cpp";
        descriptor.start_line = 1;
        descriptor.start_col = 1;
        tests.push_back(TestCase{std::move(descriptor), TestFunction{[] { return BodyResult::success(); }}});
    }
    if (const char* aborting = std::getenv("TAVU_BENCH_ABORT_AT")) {
        tests.at(std::strtoul(aborting, nullptr, 10)).body = TestFunction{[]() -> BodyResult { std::abort(); }};
    }
    run_tests(std::move(tests));
    return 0;
}
