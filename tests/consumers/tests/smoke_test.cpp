// A consumer's first tests: one passes, one is ignored, and one fails so that its panic location,
// relative to the consumer's own source root, shows in the report.
#include <tavu/test.hpp>

#include <string>

namespace smoke {

TAVU_TEST(adds_numbers) { TAVU_ASSERT(2 + 2 == 4, "2 + 2 gave {}", 2 + 2); }

TAVU_TEST(fails_with_its_own_location) {
    std::string word = "consumer";
    TAVU_ASSERT(word.size() == 3, "\"{}\" has {} bytes", word, word.size());
}

TAVU_TEST(needs_the_card, ignore("needs a K7Q5")) {}

}  // namespace smoke
