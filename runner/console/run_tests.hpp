// Running tests from a main() of one's own: the declared tests (registered_tests()) or a list built
// by hand. Reads the process's arguments, runs, and ends the process unless the run succeeded.
#pragma once

#include <cstddef>
#include <type_traits>

#include "records/test_list.hpp"

namespace tavu::test {

struct TestCase;

void run_tests(TestList tests);

namespace detail {
// Moves the tests out of `tests` and runs them.
void run_test_cases(TestCase* tests, std::size_t count);
}  // namespace detail

// The same for a std::vector<TestCase> built at run time (declared tests, generated cases), handed
// over with std::move.
template <class Tests>
requires(!std::is_lvalue_reference_v<Tests> &&
         std::is_same_v<typename std::remove_cvref_t<Tests>::value_type, TestCase>) void run_tests(Tests&& tests) {
    detail::run_test_cases(tests.data(), tests.size());
}

}  // namespace tavu::test
