/*
 * Helpers over the body variant: they turn a status code into a body's result, tell benchmarks
 * apart and copy a body for another run.
 */
#include "records/test_body.hpp"

#include "base/overloaded.hpp"

namespace tavu::test {

BodyResult termination_result(int code) {
    if (code == 0) return BodyResult::success();
    return BodyResult::failure("the test returned a termination value with a non-zero status code (" +
                               std::to_string(code) + ") which indicates a failure");
}

// The AsTest forms hold benchmarks too but count as tests here.
bool is_benchmark_body(const TestBody& body) {
    return std::holds_alternative<BenchFunction>(body) || std::holds_alternative<BenchClosure>(body);
}

std::optional<TestBody> body_to_run_again(const TestBody& body) {
    // There is one handler per alternative and no catch-all, so a new body type does not compile
    // until its rerun rule is chosen. The two closure benchmarks hold a unique_ptr and cannot be
    // copied.
    return std::visit(Overloaded{
                          [](const TestFunction& test) -> std::optional<TestBody> { return test; },
                          [](const BenchFunction& bench) -> std::optional<TestBody> { return bench; },
                          [](const BenchFunctionAsTest& bench) -> std::optional<TestBody> { return bench; },
                          [](const TestClosure& test) -> std::optional<TestBody> { return test; },
                          [](const BenchClosure&) -> std::optional<TestBody> { return std::nullopt; },
                          [](const BenchClosureAsTest&) -> std::optional<TestBody> { return std::nullopt; },
                      },
                      body);
}

}  // namespace tavu::test
