// A test declared in a header: registered once by each file that includes it.
#pragma once

#include <tavu/test.hpp>

TAVU_TEST(declared_in_a_header) {}
