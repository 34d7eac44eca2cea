// See duplicate_names_a.cpp.
#include "runner/tests/fixture_suite/duplicate_names_header.hpp"

namespace storage {

TAVU_TEST(round_trip) {}

}  // namespace storage
