#include "records/test_body.hpp"

namespace tavu::test {

BodyResult termination_result(int code) {
    if (code == 0) return BodyResult::success();
    return BodyResult::failure("the test returned a termination value with a non-zero status code (" +
                               std::to_string(code) + ") which indicates a failure");
}

bool is_benchmark_body(const TestBody& body) {
    return std::holds_alternative<BenchFunction>(body) || std::holds_alternative<BenchClosure>(body);
}

}  // namespace tavu::test
