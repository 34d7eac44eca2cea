#include "tavu/selection/shuffle.hpp"

#include "tavu/selection/selection.hpp"

namespace tavu::test {

namespace {
// Every shuffled entry is a test with an unpadded name: the name's kind tag and its padding mark.
constexpr std::uint64_t TEST_NAME_TAG = 2;
constexpr std::uint64_t UNPADDED_MARK = 0;
// Cannot occur in UTF-8 text, so it ends the name unambiguously.
constexpr std::uint8_t NAME_END = 0xff;
}  // namespace

NameSetHasher::NameSetHasher(std::uint64_t count) {
    hasher_.write_u64(count);
}

void NameSetHasher::add_name(std::string_view name) {
    hasher_.write_u64(TEST_NAME_TAG);
    hasher_.write(name);
    hasher_.write_u8(NAME_END);
    hasher_.write_u64(UNPADDED_MARK);
}

std::uint64_t ShuffleGenerator::next() {
    SipHasher13 hasher;
    hasher.write_u64(state_);
    hasher.write_u64(name_set_hash_);
    state_ = hasher.finish();
    return state_;
}

}  // namespace tavu::test
