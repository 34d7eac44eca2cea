/*
 * Checks the SipHash code against known answers and then against itself. The known answers cover
 * two round settings: SipHasher with 2 and 4 rounds under a counting key, and SipHasher13. The
 * last test feeds one message whole and in pieces and expects equal hashes, which shows that the
 * result depends on the bytes and not on how the writes divide them.
 */
#include "selection/siphash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace tavu::test {
namespace {

// SipHash-2-4 of the messages 00, 00 01, ..., 00..3e (lengths 0 to 63) under the key 00..0f, as published.
constexpr std::array<std::uint64_t, 64> SIPHASH_2_4_VECTORS = {
    0x726fdb47dd0e0e31, 0x74f839c593dc67fd, 0x0d6c8009d9a94f5a, 0x85676696d7fb7e2d, 0xcf2794e0277187b7,
    0x18765564cd99a68d, 0xcbc9466e58fee3ce, 0xab0200f58b01d137, 0x93f5f5799a932462, 0x9e0082df0ba9e4b0,
    0x7a5dbbc594ddb9f3, 0xf4b32f46226bada7, 0x751e8fbc860ee5fb, 0x14ea5627c0843d90, 0xf723ca908e7af2ee,
    0xa129ca6149be45e5, 0x3f2acc7f57c29bdb, 0x699ae9f52cbe4794, 0x4bc1b3f0968dd39c, 0xbb6dc91da77961bd,
    0xbed65cf21aa2ee98, 0xd0f2cbb02e3b67c7, 0x93536795e3a33e88, 0xa80c038ccd5ccec8, 0xb8ad50c6f649af94,
    0xbce192de8a85b8ea, 0x17d835b85bbb15f3, 0x2f2e6163076bcfad, 0xde4daaaca71dc9a5, 0xa6a2506687956571,
    0xad87a3535c49ef28, 0x32d892fad841c342, 0x7127512f72f27cce, 0xa7f32346f95978e3, 0x12e0b01abb051238,
    0x15e034d40fa197ae, 0x314dffbe0815a3b4, 0x027990f029623981, 0xcadcd4e59ef40c4d, 0x9abfd8766a33735c,
    0x0e3ea96b5304a7d0, 0xad0c42d6fc585992, 0x187306c89bc215a9, 0xd4a60abcf3792b95, 0xf935451de4f21df2,
    0xa9538f0419755787, 0xdb9acddff56ca510, 0xd06c98cd5c0975eb, 0xe612a3cb9ecba951, 0xc766e62cfcadaf96,
    0xee64435a9752fe72, 0xa192d576b245165a, 0x0a8787bf8ecb74b2, 0x81b3e73d20b49b6f, 0x7fa8220ba3b2ecea,
    0x245731c13ca42499, 0xb78dbfaf3a8d83bd, 0xea1ad565322a1a0b, 0x60e61c23a3795013, 0x6606d7e446282b93,
    0x6ca4ecb15c5f91e1, 0x9f626da15c9625f3, 0xe51b38608ef25f57, 0x958a324ceb064572,
};

// Byte i has value i, so each message extends the one before it. The first byte is zero, which is
// why code using these strings must go by their length and not stop at a terminator.
std::string counting_bytes(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

TEST(SipHash, MatchesPublishedTwoFourVectors) {
    // The key bytes 00 to 0f read as two little-endian words: bytes 00 to 07 become
    // 0x0706050403020100.
    const SipHashKey key{0x0706050403020100, 0x0f0e0d0c0b0a0908};
    for (std::size_t length = 0; length < SIPHASH_2_4_VECTORS.size(); ++length) {
        // A new hasher for each length, so no message carries over into the next.
        SipHasher hasher(2, 4, key);
        hasher.write(counting_bytes(length));
        EXPECT_EQ(hasher.finish(), SIPHASH_2_4_VECTORS[length]) << "message length " << length;
    }
}

// SipHash-1-3 with the zero key, computed independently of this code.
TEST(SipHash, OneThreeWithZeroKey) {
    struct Case {
        std::string message;
        std::uint64_t hash;
    };
    // SipHash works in 8-byte blocks: 7 and 8 letters fall on either side of a full block, the
    // 33-byte text leaves one byte over, and 64 bytes fill eight blocks exactly.
    const Case cases[] = {
        {"", 0xd1fba762150c532c},
        {"a", 0x407448d2b89b1813},
        {"abcdefg", 0x6db12aae9070f506},
        {"abcdefgh", 0x3f7b849c0b8e35ea},
        {"hello world, this is SipHash-1-3!", 0x517193c9e48f1388},
        {counting_bytes(64), 0x75e05fd5bbc870c6},
    };
    for (const Case& c : cases) {
        SipHasher13 hasher;
        hasher.write(c.message);
        EXPECT_EQ(hasher.finish(), c.hash) << "message length " << c.message.size();
    }
}

TEST(SipHash, PiecewiseWritesEqualOneWrite) {
    // The pieces are 3, 1, 8 and 25 bytes, 37 in all.
    const std::string message = counting_bytes(37);
    SipHasher13 whole;
    whole.write(message);
    SipHasher13 pieces;
    pieces.write(message.substr(0, 3));
    pieces.write_u8(static_cast<std::uint8_t>(message[3]));
    // Starts at offset 4, so it straddles the block boundary at 8 and has to be split between two
    // blocks.
    pieces.write_u64(0x0b0a090807060504);  // bytes 4..11, least significant first
    pieces.write(message.substr(12));
    EXPECT_EQ(pieces.finish(), whole.finish());
}

}  // namespace
}  // namespace tavu::test
