/*
 * Pins down the bytes of the three frames on the line and the functions that build, test and
 * measure them. A block frame has 133 bytes: 01h, number, complement, 128 data bytes, check byte,
 * 15h. A name frame has 15: 02h, 24h, eleven name bytes, check byte, 04h; the end of a batch is
 * 02h, 25h, 04h. Check bytes cover the data or the name alone, not the bytes in front.
 */
#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Copies a frame into a vector, so that EXPECT_EQ can compare it with a Bytes whatever container
// it came in.
template <typename Frame>
Bytes asBytes(const Frame& frame) {
    return Bytes(frame.begin(), frame.end());
}

TEST(CheckByte, SumsModulo256) {
    struct Case {
        Bytes bytes;
        std::uint8_t check;
    };
    // 128 times FFh is 32640, or 127 * 256 + 128, which leaves 80h. The name's bytes add up to
    // 666, or 2 * 256 + 154, which leaves 9Ah.
    const std::vector<Case> cases = {
        {{0x01, 0x02, 0x03}, 0x06},
        {Bytes(128, 0x00), 0x00},
        {Bytes(128, 0xFF), 0x80},
        {bytesOf("DATA    TXT"), 0x9A},
        {{}, 0x00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(protocol::checkByte(c.bytes), c.check);
    }
}

TEST(BlockFrame, OneByteFileFrame) {
    files::RecordBytes data{};
    data[0] = 0x41;
    const auto frame = protocol::buildBlockFrame(1, data);
    Bytes expected = {0x01, 0x01, 0xFE, 0x41};
    // Four bytes are there already, so this adds the 127 zero bytes that fill the block; the sum
    // is then the single 41h.
    expected.resize(131, 0x00);
    expected.push_back(0x41);
    expected.push_back(0x15);
    EXPECT_EQ(asBytes(frame), expected);
    EXPECT_TRUE(protocol::testBlockFrame(frame));
}

TEST(BlockFrame, NumberAndComplementForEveryNumber) {
    files::RecordBytes data{};
    data.fill(0xFF);
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int n = 0; n <= 255; ++n) {
        const auto frame = protocol::buildBlockFrame(static_cast<std::uint8_t>(n), data);
        EXPECT_EQ(frame[1], n);
        EXPECT_EQ(frame[2], 255 - n);
        EXPECT_EQ(frame[131], 0x80);
        EXPECT_TRUE(protocol::testBlockFrame(frame));
    }
}

TEST(BlockFrame, TestRejectsEachDamage) {
    files::RecordBytes data{};
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    const auto good = protocol::buildBlockFrame(9, data);
    struct Case {
        std::size_t offset;
        std::uint8_t value;
    };
    // Each case changes one byte of a good frame, so the one rule it breaks must be enough for a
    // refusal. The number is outside the check byte's sum: 10 in place of 9 shows only against the
    // complement F6h.
    const std::vector<Case> damages = {
        {0, 0x02},  // not SOH
        {1, 10},    // number no longer matches its complement
        {2, 0xF5},  // complement damaged
        {3, 0xEE},  // a data byte flipped
        {131, static_cast<std::uint8_t>(good[131] + 1)},
        {132, 0x04},  // wrong last byte
    };
    for (const auto& d : damages) {
        auto frame = good;
        frame[d.offset] = d.value;
        EXPECT_FALSE(protocol::testBlockFrame(frame)) << "offset " << d.offset;
    }
}

TEST(NameFrame, BuiltFromListingForm) {
    struct Case {
        std::string name;
        std::string nameBytes;
    };
    // A drive prefix is dropped, and so is the ninth character of the name, be it a dot or a
    // blank. Blanks inside the eleven bytes stay, and lower case is not raised.
    const std::vector<Case> cases = {
        {"DATA    .TXT", "DATA    TXT"}, {"A:DATA    .TXT", "DATA    TXT"},
        {"README      ", "README     "}, {"B:README  .   ", "README     "},
        {"data    .txt", "data    txt"},
    };
    for (const auto& c : cases) {
        Bytes expected = {0x02, 0x24};
        const auto name = bytesOf(c.nameBytes);
        expected.insert(expected.end(), name.begin(), name.end());
        expected.push_back(protocol::checkByte(name));
        expected.push_back(0x04);
        EXPECT_EQ(asBytes(protocol::buildNameFrame(c.name)), expected) << c.name;
    }
}

TEST(NameFrame, ExampleBytes) {
    const Bytes expected = {0x02, 0x24, 0x44, 0x41, 0x54, 0x41, 0x20, 0x20,
                            0x20, 0x20, 0x54, 0x58, 0x54, 0x9A, 0x04};
    EXPECT_EQ(asBytes(protocol::buildNameFrame("A:DATA    .TXT")), expected);
}

TEST(EndOfBatchFrame, ThreeBytes) {
    EXPECT_EQ(asBytes(protocol::endOfBatchFrame()), (Bytes{0x02, 0x25, 0x04}));
}

TEST(BytesToFollow, ByFirstAndSecondByte) {
    struct Case {
        std::uint8_t first;
        std::optional<std::uint8_t> second;
        std::optional<int> follow;
    };
    // Counts what is still to come after the bytes given: 132 after 01h, and 13 after 02h 24h, for
    // the name, check byte and end. With 02h alone only the second byte can be asked for, as it
    // decides the length. Zero means the byte is complete by itself; nullopt means no frame begins
    // this way.
    const std::vector<Case> cases = {
        {0x01, {}, 132},
        {0x02, {}, 1},
        {0x02, 0x24, 13},
        {0x02, 0x25, 1},
        {0x02, 0x41, std::nullopt},
        {0x04, {}, 0},
        {0x18, {}, 0},
        {0x15, {}, std::nullopt},
        {0x06, {}, std::nullopt},
        {0x00, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(protocol::bytesToFollow(c.first, c.second), c.follow)
            << int(c.first) << "/" << (c.second ? int(*c.second) : -1);
    }
}

TEST(ReceivedName, ListingFormPutsDotAfterEightBytes) {
    const auto bytes = bytesOf("DATA    TXT");
    std::array<std::uint8_t, 11> name{};
    std::copy(bytes.begin(), bytes.end(), name.begin());
    EXPECT_EQ(protocol::listingFormOfReceivedName(name), "DATA    .TXT");
}

}  // namespace
