/*
 * Checks two decisions that need no line, screen or disk: what a receiver makes of a block frame
 * when it expects a certain number, and which file name it builds from a pattern and the name
 * bytes sent. Block cases start from a sound frame, flip one bit where the table asks for it, and
 * compare the verdict. Name cases go straight from table to function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/block_judging.h"
#include "protocol/received_name.h"
#include "support/scripted_sender.h"

namespace {

using protocol::BlockVerdict;
using testing_support::ScriptedSender;

// The frame has a fixed size, so the input must not be longer than it; a shorter input would leave
// zeros at the end.
protocol::BlockFrame frameOf(const ScriptedSender::Bytes& bytes) {
    protocol::BlockFrame frame{};
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return frame;
}

// The data counts up from n modulo 256, so block 255 holds 255, 0, 1 and so on, and blocks with
// different numbers differ in their data too.
protocol::BlockFrame goodBlock(std::uint8_t n) {
    ScriptedSender::Block data{};
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(n + i);
    }
    return frameOf(ScriptedSender::block(n, data));
}

TEST(BlockJudging, OnlyAWholeFrameIsJudgedByItsNumber) {
    struct Case {
        const char* what;
        int number;
        int expected;
        // Offset 1 is the block number, 2 its complement, 131 and 132 the two check bytes, with
        // the data in between.
        int damagedOffset;  // -1: none
        BlockVerdict verdict;
    };
    const std::vector<Case> cases = {
        {"expected and sound", 1, 1, -1, BlockVerdict::Good},
        {"sent again", 1, 2, -1, BlockVerdict::Repeat},
        {"block 0 first: 0 is below 1", 0, 1, -1, BlockVerdict::Repeat},
        {"two ahead", 2, 1, -1, BlockVerdict::Lost},
        // The damage may have hit the number: neither a sign of lost sync nor a repeat.
        {"ahead with a wrong complement", 3, 1, 2, BlockVerdict::Bad},
        {"ahead with a wrong check byte", 9, 1, 131, BlockVerdict::Bad},
        {"lower with a wrong check byte", 4, 5, 131, BlockVerdict::Bad},
        {"lower with a wrong last byte", 1, 5, 132, BlockVerdict::Bad},
        {"number hit, reads as one ahead", 3, 3, 1, BlockVerdict::Bad},
        {"number hit, reads as one sent again", 0x45, 0x45, 1, BlockVerdict::Bad},
        {"wrong complement", 7, 7, 2, BlockVerdict::Bad},
        {"wrong last byte", 7, 7, 132, BlockVerdict::Bad},
        {"wrong check byte", 7, 7, 131, BlockVerdict::Bad},
        {"damaged data", 7, 7, 50, BlockVerdict::Bad},
        {"0 after 255 was stored", 0, 0, -1, BlockVerdict::Good},
        {"255 again after 255 was stored", 255, 0, -1, BlockVerdict::Repeat},
        {"255 again, damaged, after 255 was stored", 255, 0, 131, BlockVerdict::Bad},
        {"1 while 0 is expected", 1, 0, -1, BlockVerdict::Lost},
        {"254 while 0 is expected", 254, 0, -1, BlockVerdict::Lost},
        {"255 when expected", 255, 255, -1, BlockVerdict::Good},
        {"second lap", 1, 1, -1, BlockVerdict::Good},
    };
    for (const auto& c : cases) {
        auto frame = goodBlock(static_cast<std::uint8_t>(c.number));
        if (c.damagedOffset >= 0) {
            // At offset 1 the flipped bit changes the number itself: 3 becomes 43h, ahead of the
            // expected 3, and 45h becomes 05h, below the expected 45h. The complement no longer
            // fits, so both must be Bad.
            frame[static_cast<std::size_t>(c.damagedOffset)] ^= 0x40;
        }
        EXPECT_EQ(protocol::judgeBlock(frame, c.expected), c.verdict) << c.what;
    }
}

// A * or ? takes the name's byte at the same place, other characters stand as they are. The 11
// name bytes have no dot, so behind the dot the pattern runs one place ahead: in ********.T** the
// T replaces the B of BAS and gives TAS.
TEST(ReceivedName, PatternOverListingFormAfterDrivePrefix) {
    struct Case {
        std::string prefix;
        std::string pattern;
        std::string nameBytes;
        std::string fileName;
    };
    const std::vector<Case> cases = {
        {"B:", "********.***", "DATA    TXT", "B:DATA    .TXT"},
        {"B:", "X*******.***", "DATA    TXT", "B:XATA    .TXT"},
        {"", "********.***", "DATA    TXT", "DATA    .TXT"},
        {"", "********.TXT", "PROG    BAS", "PROG    .TXT"},
        {"", "A?C     .TXT", "PROG    BAS", "ARC     .TXT"},
        {"", "AB******.DAT", "PROG    BAS", "ABOG    .DAT"},
        {"", "********.T**", "PROG    BAS", "PROG    .TAS"},
        {"", "********.   ", "PROG    BAS", "PROG    .   "},
        {"", "ABC     .***", "PROG    BAS", "ABC     .BAS"},
        {"A:", "????????.???", "../x    \x01\x02\x03", "A:../x    .\x01\x02\x03"},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 11> bytes{};
        std::copy(c.nameBytes.begin(), c.nameBytes.end(), bytes.begin());
        EXPECT_EQ(protocol::receivedFileName(c.prefix, c.pattern, bytes), c.fileName)
            << c.pattern << " " << c.nameBytes;
    }
}

}  // namespace
