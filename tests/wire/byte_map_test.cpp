#include "wire/byte_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "support/byte_paths.h"
#include "wire/wire_format.h"

namespace wire {
namespace {

using testing_support::throughPath;
using Bytes = std::vector<std::uint8_t>;

constexpr ByteMap kLfAsCr{0x0A, {0x0D, 0x00}, 1};
constexpr ByteMap kCrAsLf{0x0D, {0x0A, 0x00}, 1};
constexpr ByteMap kLfAsCrLf{0x0A, {0x0D, 0x0A}, 2};
constexpr ByteMap kCrAsCrNul{0x0D, {0x0D, 0x00}, 2};
constexpr ByteMap kFfDoubled{0xFF, {0xFF, 0xFF}, 2};

// 128 data bytes: `fill`, with `extra` at the front.
Bytes data(std::uint8_t fill, const Bytes& extra) {
    Bytes bytes(128, fill);
    std::copy(extra.begin(), extra.end(), bytes.begin());
    return bytes;
}

Bytes blockFrame(std::uint8_t number, const Bytes& payload) {
    Bytes frame(kBlockFrameSize);
    frame[0] = kSoh;
    frame[kBlockNumberAt] = number;
    frame[kBlockComplementAt] = static_cast<std::uint8_t>(0xFF - number);
    std::copy(payload.begin(), payload.end(), frame.begin() + kBlockDataAt);
    frame[kBlockCheckAt] = checkByte(payload);
    frame[kBlockTrailerAt] = kNak;
    return frame;
}

Bytes nameFrame(const char (&name)[12]) {
    Bytes frame(kNameFrameSize);
    frame[0] = kStx;
    frame[1] = kNameMark;
    std::copy(name, name + kNameBytesSize, frame.begin() + kNameBytesAt);
    frame[kNameCheckAt] = checkByte(std::span(frame).subspan(kNameBytesAt, kNameBytesSize));
    frame[kNameEndAt] = kEot;
    return frame;
}

struct MapCase {
    const char* what;
    Bytes sent;
    std::optional<ByteMap> path;  // none: arrives as sent
    std::optional<ByteMap> guess;
};

TEST(ByteMapGuess, APathsMapIsFoundFromTheFrameAndWhatFollowedIt) {
    const Bytes text = data('A', {'h', 'i', 0x0A, 'x', 0x0A, 0x0D});
    const Bytes lines = data('A', {0x0A, 'b', 0x0A});
    // The check of these is 0Ah itself: it arrives mapped too. Where the data's sum moves
    // with it, the check passes and there is nothing to see.
    const Bytes checkIsLf = data(0, {0x0A, 0x0A, 0xF6});
    const Bytes unseen = data(0, {0x0A});
    const Bytes binary = data(0x00, {0xFF, 0x12, 0xFF, 0xFF, 0x0D});
    const std::vector<MapCase> cases = {
        {"LF as CR, CRs sent too", blockFrame(1, text), kLfAsCr, kLfAsCr},
        {"LF as CR", blockFrame(7, lines), kLfAsCr, kLfAsCr},
        {"CR as LF", blockFrame(1, data('A', {0x0D, 0x0D})), kCrAsLf, kCrAsLf},
        {"the check byte mapped as well", blockFrame(1, checkIsLf), kLfAsCr, kLfAsCr},
        {"block 10: its number mapped as well", blockFrame(10, lines), kLfAsCr, kLfAsCr},
        {"mapped alike, the check passes", blockFrame(1, unseen), kLfAsCr, std::nullopt},
        {"no LF sent: nothing changes", blockFrame(1, data('A', {})), kLfAsCr, std::nullopt},
        {"a clean frame", blockFrame(1, lines), std::nullopt, std::nullopt},
        {"LF as CR LF, CR LF sent too", blockFrame(2, text), kLfAsCrLf, kLfAsCrLf},
        {"FFh doubled", blockFrame(3, binary), kFfDoubled, kFfDoubled},
        {"block 255 with FFh doubled", blockFrame(255, binary), kFfDoubled, kFfDoubled},
        {"CR as CR NUL", blockFrame(4, binary), kCrAsCrNul, kCrAsCrNul},
        {"a name frame, LF in it", nameFrame("A\nB     TXT"), kLfAsCr, kLfAsCr},
        {"a name frame, FFh in it",
         nameFrame("A\xFF"
                   "B     TXT"),
         kFfDoubled, kFfDoubled},
    };
    for (const MapCase& c : cases) {
        const Bytes got = c.path ? throughPath(c.sent, *c.path) : c.sent;
        EXPECT_EQ(byteMapGuess(got), c.guess) << c.what;
    }
}

// Damage that no map explains is left to the line: a flipped bit, a check off by one, an LF
// that arrived, which a path mapping LF away would never deliver, and bytes added by a map
// that are cut off before the frame is whole again.
TEST(ByteMapGuess, DamageNoMapExplainsIsNotBlamedOnThePath) {
    const Bytes sent = blockFrame(1, data('A', {0x0D, 0x0D}));
    Bytes flipped = sent;
    flipped[40] ^= 0x10;
    EXPECT_EQ(byteMapGuess(flipped), std::nullopt);
    Bytes checkOff = sent;
    ++checkOff[kBlockCheckAt];
    EXPECT_EQ(byteMapGuess(checkOff), std::nullopt);
    // 0Dh as 0Ah would fit the sum, but an 0Dh arrived too.
    Bytes both = throughPath(sent, kCrAsLf);
    both[100] = 0x0D;
    both[kBlockCheckAt] = static_cast<std::uint8_t>(both[kBlockCheckAt] - 'A' + 0x0D);
    EXPECT_EQ(byteMapGuess(both), std::nullopt);
    Bytes doubled = throughPath(blockFrame(1, data(0, {0xFF, 0xFF})), kFfDoubled);
    doubled.resize(kBlockFrameSize + 1);
    EXPECT_EQ(byteMapGuess(doubled), std::nullopt);
    EXPECT_EQ(byteMapGuess(Bytes{kAck, kNak}), std::nullopt);
    EXPECT_EQ(byteMapGuess(Bytes(20, kSoh)), std::nullopt);
}

// A frame heard back whole, among other bytes, as sent or as a known map makes it; a part of it,
// or a change no map makes, is no echo.
TEST(ByteMapGuess, AFrameHeardBackIsAnEchoAsSentOrChanged) {
    const Bytes sent = blockFrame(1, data('A', {0x0A, 0xFF, 0x0D}));
    const auto around = [](Bytes heard) {
        heard.insert(heard.begin(), {0x01, 0x41});  // a stray SOH first
        heard.push_back(kNak);
        return heard;
    };
    Bytes cut = throughPath(sent, kLfAsCr);
    cut.pop_back();
    Bytes other = sent;
    other[50] = 0x0D;
    struct EchoCase {
        const char* what;
        Bytes heard;
        std::optional<Echo> echo;
    };
    const std::vector<EchoCase> cases = {
        {"as sent", around(sent), Echo{}},
        {"LF as CR", around(throughPath(sent, kLfAsCr)), Echo{kLfAsCr}},
        {"LF as CR LF", around(throughPath(sent, kLfAsCrLf)), Echo{kLfAsCrLf}},
        {"FFh doubled", around(throughPath(sent, kFfDoubled)), Echo{kFfDoubled}},
        {"cut short", cut, std::nullopt},
        {"another change", around(other), std::nullopt},
        {"replies only", Bytes{kNak, kNak}, std::nullopt},
    };
    for (const EchoCase& c : cases) {
        EXPECT_EQ(echoOf(sent, c.heard), c.echo) << c.what;
    }
}

TEST(ByteMapGuess, TheBytesAFrameHoldsThatAPathMayChange) {
    EXPECT_EQ(mappableByte(blockFrame(1, data('A', {'x', 0x0D, 0x0A}))), 0x0D);
    EXPECT_EQ(mappableByte(blockFrame(1, data('A', {}))), std::nullopt);
    EXPECT_EQ(mappableByte(blockFrame(0, data('A', {}))), 0xFF);  // the complement of block 0
}

TEST(ByteMapGuess, TheMapInWords) {
    EXPECT_EQ(byteMapWords(kLfAsCr),
              "byte 0Ah arrives as 0Dh: something on the path changes bytes (a terminal "
              "program's mapping, a telnet without binary mode)");
    EXPECT_EQ(byteMapNotice(kFfDoubled),
              "Byte FFh arrives as FFh FFh - something on the path changes bytes");
    for (const ByteMap& map : knownByteMaps()) {
        EXPECT_LE(byteMapNotice(map).size(), 80U);
    }
}

}  // namespace
}  // namespace wire
