/*
 * Gathers input bytes, least significant first, into an eight-byte tail and mixes each full tail
 * into a state of four words. The wider writes all go through write_u8, so splitting the input
 * differently leaves the hash unchanged. Finishing works on a copy of the state.
 */
#include "selection/siphash.hpp"

#include <bit>

namespace tavu::test {

SipHasher::SipHasher(unsigned compression_rounds, unsigned finalization_rounds, SipHashKey key)
    : compression_rounds_(compression_rounds),
      finalization_rounds_(finalization_rounds),
      state_{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL, key.k0 ^ 0x6c7967656e657261ULL,
             key.k1 ^ 0x7465646279746573ULL} {}

void SipHasher::round(State& s) {
    s.v0 += s.v1;
    s.v1 = std::rotl(s.v1, 13);
    s.v1 ^= s.v0;
    s.v0 = std::rotl(s.v0, 32);
    s.v2 += s.v3;
    s.v3 = std::rotl(s.v3, 16);
    s.v3 ^= s.v2;
    s.v0 += s.v3;
    s.v3 = std::rotl(s.v3, 21);
    s.v3 ^= s.v0;
    s.v2 += s.v1;
    s.v1 = std::rotl(s.v1, 17);
    s.v1 ^= s.v2;
    s.v2 = std::rotl(s.v2, 32);
}

void SipHasher::compress(State& s, std::uint64_t block) const {
    s.v3 ^= block;
    for (unsigned i = 0; i < compression_rounds_; ++i) {
        round(s);
    }
    s.v0 ^= block;
}

void SipHasher::write_u8(std::uint8_t value) {
    // The tail holds at most 7 bytes here, so the shift stays within 56 bits; widening comes first
    // as an int is too narrow for that. With two bytes waiting, 0xAB lands at bit 16.
    tail_ |= std::uint64_t{value} << (8 * tail_length_);
    ++total_length_;
    if (++tail_length_ == 8) {
        compress(state_, tail_);
        tail_ = 0;
        tail_length_ = 0;
    }
}

void SipHasher::write(std::string_view bytes) {
    for (char byte : bytes) {
        write_u8(static_cast<std::uint8_t>(byte));
    }
}

void SipHasher::write_u64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        write_u8(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::uint64_t SipHasher::finish() const {
    // After ten bytes, eight are already in the state, two wait in the tail and the top byte takes
    // the 10.
    State s = state_;
    // The last block holds the remaining bytes and, in its top byte, the length modulo 256.
    compress(s, tail_ | (total_length_ << 56));
    s.v2 ^= 0xff;
    for (unsigned i = 0; i < finalization_rounds_; ++i) {
        round(s);
    }
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace tavu::test
