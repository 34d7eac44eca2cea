// Tests built by hand: the runner's records (TestCase, its descriptor and body, BodyResult), adding
// one to the declared tests (register_test) and running a std::vector<TestCase> (run_tests). Beside
// <tavu/test.hpp>; it brings <string>, <vector>, <variant> and <functional>.
#pragma once

#include <vector>

#include "authoring/registry.hpp"
#include "console/run_tests.hpp"
#include "records/test_case.hpp"
