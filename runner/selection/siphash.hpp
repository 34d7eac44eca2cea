// SipHash, with the number of compression and finalization rounds as parameters. The shuffle uses
// SipHash-1-3 with an all-zero key so that a seed gives the same order on every machine.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavu::test {

struct SipHashKey {
    std::uint64_t k0 = 0;  // key bytes 0..7, least significant first
    std::uint64_t k1 = 0;  // key bytes 8..15
};

// Hashes a byte stream written in pieces; the result equals hashing the concatenated bytes at once.
class SipHasher {
public:
    SipHasher(unsigned compression_rounds, unsigned finalization_rounds, SipHashKey key = {});

    void write(std::string_view bytes);
    void write_u8(std::uint8_t value);
    // Eight bytes, least significant first.
    void write_u64(std::uint64_t value);
    // The hash of everything written so far; the hasher stays usable.
    std::uint64_t finish() const;

private:
    struct State {
        std::uint64_t v0, v1, v2, v3;
    };
    static void round(State& s);
    void compress(State& s, std::uint64_t block) const;

    unsigned compression_rounds_;
    unsigned finalization_rounds_;
    State state_;
    std::uint64_t tail_ = 0;    // bytes not yet forming a whole block, least significant first
    unsigned tail_length_ = 0;  // 0 to 7
    std::uint64_t total_length_ = 0;
};

// SipHash-1-3 with the all-zero key.
class SipHasher13 : public SipHasher {
public:
    SipHasher13() : SipHasher(1, 3) {}
};

}  // namespace tavu::test
