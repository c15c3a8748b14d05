#include "protocol/crc32.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "protocol/frames.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Known values of the standard CRC-32, as zlib gives them.
TEST(Crc32, KnownVectors) {
    struct Case {
        Bytes bytes;
        std::uint32_t crc;
    };
    const std::vector<Case> cases{
        {bytesOf("123456789"), 0xCBF43926u},
        {{}, 0x00000000u},
        {bytesOf("a"), 0xE8B7BE43u},
        {bytesOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u},
        {Bytes(128, 0x00), 0xC2A8FA9Du},
        {Bytes(128, 0xFF), 0x652D544Cu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(protocol::crc32(c.bytes), c.crc) << c.bytes.size() << " bytes";
    }
    EXPECT_EQ(protocol::crc32Text(0xCBF43926u), "cbf43926");
    EXPECT_EQ(protocol::crc32Text(0x0000BEEFu), "0000beef");
}

TEST(Crc32, BlocksAddedOneByOneGiveTheValueOfTheWhole) {
    Bytes all(3 * 128);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    protocol::Crc32 running;
    for (std::size_t at = 0; at < all.size(); at += 128) {
        running.add(std::span<const std::uint8_t>(all).subspan(at, 128));
    }
    EXPECT_EQ(running.value(), protocol::crc32(all));
}

// The damage the additive check byte lets through changes the CRC: two flips of one bit in
// opposite directions, two flips of bit 7 the same way, a byte lost and a later byte of the same
// value doubled, which moves the bytes between them by one place.
TEST(Crc32, SeesWhatTheCheckByteLetsThrough) {
    Bytes block(128);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    block[10] = 0x30;  // bit 2 clear
    block[20] = 0x64;  // bit 2 set
    block[30] = 0x11;  // bit 7 clear
    block[31] = 0x22;  // bit 7 clear
    block[40] = 0x21;
    block[90] = 0x21;
    const auto damaged = [&](auto change) {
        Bytes copy = block;
        change(copy);
        return copy;
    };
    const std::vector<Bytes> cases{
        damaged([](Bytes& b) {
            b[10] |= 0x04;
            b[20] &= 0xFB;
        }),
        damaged([](Bytes& b) {
            b[30] ^= 0x80;
            b[31] ^= 0x80;
        }),
        damaged([](Bytes& b) {
            b.erase(b.begin() + 40);
            b.insert(b.begin() + 89, 0x21);
        }),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_NE(cases[i], block) << i;
        EXPECT_EQ(protocol::checkByte(cases[i]), protocol::checkByte(block)) << i;
        EXPECT_NE(protocol::crc32(cases[i]), protocol::crc32(block)) << i;
    }
}

}  // namespace
