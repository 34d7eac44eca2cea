// The tests a program declares, and any it builds by hand, in one table sorted by name.
#pragma once

#include <vector>

#include "records/test_case.hpp"

namespace tavu::test {

// Adds a test built by hand to the ones registered_tests() hands out, beside the declared ones.
// Register before calling registered_tests(): from a static initialiser or early in main().
void register_test(TestCase test);

// Every registered test and benchmark, sorted byte-wise by name (ties by source position). Two
// with the same name end the process, before any test runs, with an error naming both places and
// the failure status.
std::vector<TestCase> registered_tests();

}  // namespace tavu::test
