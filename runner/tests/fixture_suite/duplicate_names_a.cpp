// With duplicate_names_b.cpp: two files that declare the same name, and include a header that
// declares a test.
#include "runner/tests/fixture_suite/duplicate_names_header.hpp"

namespace storage {
TAVU_TEST(round_trip) {}
}  // namespace storage

TAVU_TEST(only_here) {}
