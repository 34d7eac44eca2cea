/*
 * Both functions repack their tests as a std::vector<TestCase> and pass it to the runner's entry.
 */
#include "console/run_tests.hpp"

#include <iterator>
#include <utility>
#include <vector>

#include "console/run_main.hpp"
#include "records/test_case.hpp"

namespace tavu::test {

void run_tests(TestList tests) {
    // The exact vector type selects the overload from run_main.hpp, not this one again.
    std::vector<TestCase> cases = std::move(tests);
    run_tests(std::move(cases));
}

namespace detail {

void run_test_cases(TestCase* tests, std::size_t count) {
    run_tests(std::vector<TestCase>(std::make_move_iterator(tests), std::make_move_iterator(tests + count)));
}

}  // namespace detail
}  // namespace tavu::test
