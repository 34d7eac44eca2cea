#include "selection/shuffle.hpp"

#include "selection/selection.hpp"

namespace tavu::test {

namespace {
// Each name is hashed as (kind tag, name, padding mark). Every shuffled entry is a test, whose name
// has kind tag 2 and is unpadded (mark 0: only benchmark names are padded, and benchmarks are never
// shuffled). The values are fixed for good: a seed must give the same order on every machine and in
// every release (the shuffle tests pin the orders of known seeds).
constexpr std::uint64_t TEST_NAME_TAG = 2;
constexpr std::uint64_t UNPADDED_MARK = 0;
// Cannot occur in UTF-8 text, so it ends the name unambiguously.
constexpr std::uint8_t NAME_END = 0xff;
}  // namespace

NameSetHasher::NameSetHasher(std::uint64_t count) { hasher_.write_u64(count); }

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
