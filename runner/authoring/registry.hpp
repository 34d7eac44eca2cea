// The tests a program declares, and any it builds by hand, in one table sorted by name.
#pragma once

#include "records/test_list.hpp"

namespace tavu::test {

struct TestCase;  // records/test_case.hpp

// Adds a test built by hand to the ones registered_tests() hands out, beside the declared ones.
// Register before calling registered_tests(): from a static initialiser or early in main().
void register_test(TestCase test);

// Every registered test and benchmark, sorted byte-wise by name (ties by source position). Two
// with the same name end the process, before any test runs, with an error naming both places and
// the failure status.
TestList registered_tests();

}  // namespace tavu::test
