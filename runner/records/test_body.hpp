// What runs for a test: a function or a closure, a test or a benchmark, and what it returns.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tavu::test {

// What a body returns when it does not panic: success, or a failure text.
class [[nodiscard]] BodyResult {
public:
    static BodyResult success() { return BodyResult{}; }
    static BodyResult failure(std::string text) { return BodyResult{std::move(text)}; }
    bool ok() const { return !failure_.has_value(); }
    const std::optional<std::string>& failure_text() const { return failure_; }

private:
    BodyResult() = default;
    explicit BodyResult(std::string text) : failure_(std::move(text)) {}
    std::optional<std::string> failure_;
};

// Success for 0, otherwise the failure text naming the code.
BodyResult termination_result(int code);

class BenchContext;  // the benchmark context (measuring or single-run mode)

using TestFn = BodyResult (*)();
using BenchFn = BodyResult (*)(BenchContext&);

// A benchmark owned by its test case.
class BenchObject {
public:
    virtual ~BenchObject() = default;
    virtual BodyResult run(BenchContext& context) = 0;
};

struct TestFunction {
    TestFn function;
};
struct BenchFunction {
    BenchFn function;
};
struct BenchFunctionAsTest {
    BenchFn function;
};
struct TestClosure {
    std::function<BodyResult()> closure;  // called at most once
};
struct BenchClosure {
    std::unique_ptr<BenchObject> bench;
};
struct BenchClosureAsTest {
    std::unique_ptr<BenchObject> bench;
};
using TestBody =
    std::variant<TestFunction, BenchFunction, BenchFunctionAsTest, TestClosure, BenchClosure, BenchClosureAsTest>;

bool is_benchmark_body(const TestBody& body);  // BenchFunction or BenchClosure

// A body to run once more after `body` ran, for a test that runs again when it fails: functions and
// copies of closures; nothing for a benchmark object, which has one owner.
std::optional<TestBody> body_to_run_again(const TestBody& body);

}  // namespace tavu::test
