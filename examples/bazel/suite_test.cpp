// A small suite that Bazel splits into three shards.
#include <cstdlib>

#include <tavu/test.hpp>

namespace example {

int add(int a, int b) { return a + b; }

TAVU_TEST(adds_small_numbers) { TAVU_ASSERT(add(2, 3) == 5, "2 + 3 gave {}", add(2, 3)); }
TAVU_TEST(adds_negative_numbers) { TAVU_ASSERT(add(-2, -3) == -5, "-2 + -3 gave {}", add(-2, -3)); }
TAVU_TEST(adds_zero) { TAVU_ASSERT(add(7, 0) == 7, "7 + 0 gave {}", add(7, 0)); }
TAVU_TEST(is_commutative) { TAVU_ASSERT(add(4, 9) == add(9, 4), "4 + 9 and 9 + 4 differ"); }
TAVU_TEST(talks_to_the_card, ignore("needs a K7Q5"), integration_test) {}

// Fails when the run asks it to (`--test_env=TAVU_EXAMPLE_FAIL=1`), to show a failure in test.xml.
TAVU_TEST(fails_when_asked) {
    TAVU_ASSERT(std::getenv("TAVU_EXAMPLE_FAIL") == nullptr, "failing on request\nsecond line of the message");
}

namespace overflow {
TAVU_TEST(wraps_unsigned) { TAVU_ASSERT(0u - 1u == ~0u, "0u - 1u is not ~0u"); }
}  // namespace overflow

}  // namespace example
