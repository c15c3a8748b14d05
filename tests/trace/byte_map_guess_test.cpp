#include "trace/byte_map_guess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "wire/wire_format.h"

namespace trace {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 128 data bytes: `fill`, with `extra` at the front.
Bytes data(std::uint8_t fill, const Bytes& extra) {
    Bytes bytes(128, fill);
    std::copy(extra.begin(), extra.end(), bytes.begin());
    return bytes;
}

// What a path that turns every `from` into `to` delivers.
Bytes mapped(Bytes bytes, std::uint8_t from, std::uint8_t to) {
    std::replace(bytes.begin(), bytes.end(), from, to);
    return bytes;
}

std::uint8_t mappedByte(std::uint8_t byte, std::uint8_t from, std::uint8_t to) {
    return byte == from ? to : byte;
}

struct MapCase {
    const char* what;
    Bytes sent;
    std::optional<ByteMap> path;  // none: the data arrives as sent, its check damaged
    std::optional<ByteMap> guess;
};

TEST(ByteMapGuess, APathsMapIsFoundFromTheDataAndTheCheck) {
    const Bytes text = data('A', {'h', 'i', 0x0A, 'x', 0x0A, 0x0D});
    const Bytes lines = data('A', {0x0A, 'b', 0x0A});
    // The check of these is 0Ah itself: it arrives mapped too. Where the data's sum moves
    // with it, the check passes and there is nothing to see.
    const Bytes checkIsLf = data(0, {0x0A, 0x0A, 0xF6});
    const Bytes unseen = data(0, {0x0A});
    const std::vector<MapCase> cases = {
        {"LF as CR, CRs sent too", text, ByteMap{0x0A, 0x0D}, ByteMap{0x0A, 0x0D}},
        {"LF as CR", lines, ByteMap{0x0A, 0x0D}, ByteMap{0x0A, 0x0D}},
        {"CR as LF", data('A', {0x0D, 0x0D}), ByteMap{0x0D, 0x0A}, ByteMap{0x0D, 0x0A}},
        {"the check byte mapped as well", checkIsLf, ByteMap{0x0A, 0x0D}, ByteMap{0x0A, 0x0D}},
        {"mapped alike, the check passes", unseen, ByteMap{0x0A, 0x0D}, std::nullopt},
        {"no LF sent: nothing changes", data('A', {}), ByteMap{0x0A, 0x0D}, std::nullopt},
        {"a clean frame", lines, std::nullopt, std::nullopt},
    };
    for (const MapCase& c : cases) {
        const std::uint8_t check = wire::checkByte(c.sent);
        const Bytes got = c.path ? mapped(c.sent, c.path->from, c.path->to) : c.sent;
        const std::uint8_t gotCheck = c.path ? mappedByte(check, c.path->from, c.path->to) : check;
        EXPECT_EQ(byteMapGuess(got, gotCheck), c.guess) << c.what;
    }
}

// Damage that no map explains is left to the line: a flipped bit, a check off by one, and
// an LF that arrived, which a path mapping LF away would never deliver.
TEST(ByteMapGuess, DamageNoMapExplainsIsNotBlamedOnThePath) {
    const Bytes sent = data('A', {0x0D, 0x0D});
    const std::uint8_t check = wire::checkByte(sent);
    Bytes flipped = sent;
    flipped[40] ^= 0x10;
    EXPECT_EQ(byteMapGuess(flipped, check), std::nullopt);
    EXPECT_EQ(byteMapGuess(sent, static_cast<std::uint8_t>(check + 1)), std::nullopt);
    // 0Dh as 0Ah would fit the sum, but an 0Dh arrived too.
    Bytes both = mapped(sent, 0x0D, 0x0A);
    both[100] = 0x0D;
    EXPECT_EQ(byteMapGuess(both, static_cast<std::uint8_t>(check - 'A' + 0x0D)), std::nullopt);
}

TEST(ByteMapGuess, TheMapInWords) {
    EXPECT_EQ(byteMapWords({0x0A, 0x0D}),
              "byte 0Ah arrives as 0Dh: something on the path changes bytes (a terminal "
              "program's mapping, a telnet without binary mode)");
}

}  // namespace
}  // namespace trace
