#include "trace/speed_guess.h"

#include <gtest/gtest.h>

#include <vector>

#include "trace/misread.h"
#include "wire/line_speeds.h"

namespace trace {
namespace {

constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kAck = 0x06;

// The table a receiver's sampling makes, built here from the simulator's model of it: every
// reply at every other speed whose first byte read is `seen` must be guessed, and nothing else.
TEST(SpeedGuess, GuessesEveryReplyAndSpeedThatReadsAsTheByte) {
    for (const std::uint32_t own : wire::kLineSpeeds) {
        for (int seen = 0; seen < 256; ++seen) {
            const auto byte = static_cast<std::uint8_t>(seen);
            std::vector<SpeedGuess> expected;
            for (const std::uint8_t reply : {kNak, kAck}) {
                for (const std::uint32_t rate : wire::kLineSpeeds) {
                    const std::vector<std::uint8_t> read = misread(reply, rate, own);
                    if (rate != own && byte != kNak && byte != kAck && !read.empty() &&
                        read.front() == byte) {
                        expected.push_back({reply, rate});
                    }
                }
            }
            EXPECT_EQ(guessSpeeds(byte, own), expected) << seen << " at " << own;
        }
    }
}

struct WordsCase {
    std::uint8_t seen;
    std::uint32_t own;
    const char* words;
};

// Worked from the bit times: a receiver at 2400 takes a NAK from 9600's start sample in its data
// bit 1 and its own data bit 0 in the NAK's data bit 5, both zeros, and the rest past the
// character's end (FEh).
TEST(SpeedGuess, SaysWhichSpeedThePartnerLikelyUses) {
    const std::vector<WordsCase> cases = {
        {0xFE, 2400, "a NAK sent at 9600 bit/s read at 2400? the partner likely uses 9600 bit/s"},
        {0xF9, 2400, "an ACK sent at 4800 bit/s read at 2400? the partner likely uses 4800 bit/s"},
        {0x78, 9600,
         "a NAK or ACK sent at 2400 or 4800 bit/s read at 9600? the partner likely uses 2400 or "
         "4800 bit/s"},
        {0x66, 9600, "a NAK sent at 4800 bit/s read at 9600? the partner likely uses 4800 bit/s"},
        {0x00, 9600,
         "a NAK or ACK sent at 50 to 1200 bit/s read at 9600? the partner likely uses a speed of "
         "50 "
         "to 1200 bit/s"},
        {0x41, 9600, ""},  // no reply at any speed reads so
        {kNak, 2400, ""},  // the replies themselves are no mismatch
        {kAck, 2400, ""},
        {0xFE, 19200, ""},  // no line speed of the machine
    };
    for (const WordsCase& c : cases) {
        EXPECT_EQ(speedGuessWords(c.seen, c.own), c.words) << int(c.seen) << " at " << c.own;
    }
}

}  // namespace
}  // namespace trace
