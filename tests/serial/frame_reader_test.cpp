/*
 * Tests serial::exchange, which sends the reply byte it finds in buffer[0] and then stores the
 * partner's answer in that same buffer from index 0. A scripted port plays the partner: its
 * callback runs on the reply byte and queues bytes, or an idle callback feeds them in later. Time
 * comes from a fake clock that the port shares, so timeouts of a second or more are measured
 * without real waiting. Most tests compare three things after the call: the returned status, the
 * bytes stored with the fill behind them, and what is still pending on the port.
 */
#include "serial/frame_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "support/fake_clock.h"
#include "support/memory_port.h"

namespace {

using namespace std::chrono_literals;
using serial::FrameStatus;
using testing_support::FakeClock;
using testing_support::MemoryPort;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kNak = 0x15;
// Marks buffer cells that nothing was written to. A stray write of this same value would go
// unseen, so it must differ from the bytes a test expects to be kept out.
constexpr std::uint8_t kFill = 0xEE;
// Budget for one wait, not for a whole frame: it starts anew for each byte.
constexpr auto kBudget = 1000ms;

// Builds a block frame of 133 bytes: three header bytes, 128 data bytes, the checksum and a
// closing 0x15. The second and third bytes add up to 255, so n = 7 gives 7 and 248.
Bytes blockFrame(std::uint8_t n) {
    Bytes frame = {0x01, n, static_cast<std::uint8_t>(255 - n)};
    unsigned sum = 0;
    for (int i = 0; i < 128; ++i) {
        // 04h and 15h inside a frame are plain data.
        const auto byte = static_cast<std::uint8_t>(i % 2 == 0 ? 0x04 : 0x15);
        frame.push_back(byte);
        sum += byte;
    }
    // Only the low byte of the data sum is kept: 64 * 4 + 64 * 21 = 1600, or 0x640, leaves 0x40.
    // The header bytes are not part of it.
    frame.push_back(static_cast<std::uint8_t>(sum));
    frame.push_back(0x15);
    return frame;
}

// Fifteen bytes with an eleven-character name. 0x9A is the low byte of the sum of those
// characters, 0x29A, so a changed name needs a new checksum.
const Bytes kNameFrame = {0x02, 0x24, 'D', 'A', 'T', 'A',  ' ', ' ',
                          ' ',  ' ',  'T', 'X', 'T', 0x9A, 0x04};
const Bytes kEndOfBatch = {0x02, 0x25, 0x04};

// One line whose partner answers the reply byte with queued bytes.
struct Line {
    FakeClock clock;
    // Takes the address of the clock, which therefore has to be declared before it.
    MemoryPort port{&clock};
    serial::ReplyBuffer buffer{};

    Line() {
        buffer.fill(kFill);
        // The buffer carries the reply byte in, so cell 0 never starts out as fill. With nothing
        // stored, untouchedFrom has to be asked from 1, not 0.
        buffer[0] = kNak;
    }
    // The partner's answer to the reply byte, optionally marked with line errors.
    void answer(Bytes bytes, std::uint8_t errors = 0) {
        // Keeps its own copy of the bytes but points back at this Line, so a Line must not be
        // copied or moved once its answer is set.
        port.partner = [this, bytes, errors](std::uint8_t) { port.receive(bytes, errors); };
    }
    FrameStatus exchange() { return serial::exchange(port, clock, kBudget, buffer); }
    Bytes head(std::size_t n) const { return Bytes(buffer.begin(), buffer.begin() + n); }
    // True when every byte from `from` on still holds the fill.
    bool untouchedFrom(std::size_t from) const {
        return std::all_of(buffer.begin() + from, buffer.end(), [](auto b) { return b == kFill; });
    }
};

// A clock that keeps what the waits told it of their deadlines.
struct DeadlineClock : FakeClock {
    std::vector<time_point> told;
    void wakeBy(time_point deadline) override { told.push_back(deadline); }
};

TEST(FrameReaderDeadline, AWaitTellsTheClockWhenItsBudgetEndsSoThatAHostCanSleepTillThen) {
    DeadlineClock clock;
    MemoryPort port{&clock};
    serial::ReplyBuffer buffer{};
    buffer[0] = kNak;
    const auto start = clock.now();
    EXPECT_EQ(serial::exchange(port, clock, kBudget, buffer), FrameStatus::NoReply);
    ASSERT_FALSE(clock.told.empty());
    EXPECT_GE(clock.told.front(), start + kBudget);
    EXPECT_LE(clock.told.front(), start + kBudget + 1ms) << "told from the wait's first poll";
    // Every poll of the wait must name the same deadline. One worked out anew on each poll would
    // keep moving ahead of the clock.
    EXPECT_TRUE(std::all_of(clock.told.begin(), clock.told.end(),
                            [&](auto told) { return told == clock.told.front(); }));
    EXPECT_GE(clock.now(), clock.told.front());
}

TEST(FrameReader, CompleteFramesAreReadToTheirLastByteAndNoFurther) {
    struct Case {
        const char* what;
        Bytes frame;
    };
    const std::vector<Case> cases = {
        {"block frame", blockFrame(7)},
        {"name frame", kNameFrame},
        {"end-of-batch frame", kEndOfBatch},
    };
    for (const auto& c : cases) {
        Line line;
        Bytes onLine = c.frame;
        // These three must still be pending afterwards, which shows that the reader stops by the
        // frame's own length and not because the line went quiet.
        onLine.insert(onLine.end(), {0x01, 0x02, 0x03});  // the start of whatever comes next
        line.answer(onLine);
        EXPECT_EQ(line.exchange(), FrameStatus::Complete) << c.what;
        EXPECT_EQ(line.head(c.frame.size()), c.frame) << c.what;
        EXPECT_TRUE(line.untouchedFrom(c.frame.size())) << c.what;
        EXPECT_EQ(line.port.pending(), 3u) << c.what;
        EXPECT_EQ(line.port.sent, Bytes{kNak}) << c.what;
    }
}

TEST(FrameReader, FirstByteDecidesEndingsAndUnexpectedStarts) {
    struct Case {
        Bytes onLine;
        FrameStatus status;
        std::size_t stored;  // bytes taken off the line
    };
    // A first byte of 0x02 needs a second byte to decide, so those rows store two bytes. 0x04 ends
    // the file only as the first byte; after 0x02 it is unexpected.
    const std::vector<Case> cases = {
        {{0x04, 0x01, 0x01}, FrameStatus::EndOfFile, 1},
        {{0x18, 0x18}, FrameStatus::Cancelled, 1},
        {{0x41, 0x01, 0x02}, FrameStatus::Unexpected, 1},
        {{0x15}, FrameStatus::Unexpected, 1},
        {{0x06, 0x02}, FrameStatus::Unexpected, 1},
        {{0x02, 0x41, 0x24, 0x00}, FrameStatus::Unexpected, 2},
        {{0x02, 0x04}, FrameStatus::Unexpected, 2},
    };
    for (const auto& c : cases) {
        Line line;
        line.answer(c.onLine);
        EXPECT_EQ(line.exchange(), c.status) << int(c.onLine[0]);
        EXPECT_EQ(line.head(c.stored),
                  Bytes(c.onLine.begin(), c.onLine.begin() + static_cast<long>(c.stored)));
        EXPECT_TRUE(line.untouchedFrom(c.stored)) << int(c.onLine[0]);
        EXPECT_EQ(line.port.pending(), c.onLine.size() - c.stored) << int(c.onLine[0]);
    }
}

TEST(FrameReader, SilentPartnerGivesNoReplyAfterOneBudgetWithBufferUntouched) {
    Line line;
    const auto start = line.clock.now();
    EXPECT_EQ(line.exchange(), FrameStatus::NoReply);
    const auto waited = line.clock.now() - start;
    EXPECT_GE(waited, kBudget);
    // The 20 ms of slack leaves room for the clock's steps while still ruling out a second budget.
    EXPECT_LT(waited, kBudget + 20ms);
    EXPECT_EQ(line.buffer[0], kNak);
    EXPECT_TRUE(line.untouchedFrom(1));
    EXPECT_EQ(line.port.sent, Bytes{kNak});
}

TEST(FrameReader, FrameThatStopsShortKeepsWhatCame) {
    struct Case {
        Bytes onLine;
    };
    const Bytes block = blockFrame(3);
    // The rows stop inside the data, one byte before the end of a block, after a lone start byte,
    // and one byte before the end of each short frame.
    const std::vector<Case> cases = {
        {Bytes(block.begin(), block.begin() + 50)},
        {Bytes(block.begin(), block.end() - 1)},
        {{0x02}},
        {Bytes(kNameFrame.begin(), kNameFrame.begin() + 14)},
        {{0x02, 0x25}},
    };
    for (const auto& c : cases) {
        Line line;
        line.answer(c.onLine);
        EXPECT_EQ(line.exchange(), FrameStatus::CutShort) << c.onLine.size();
        EXPECT_EQ(line.head(c.onLine.size()), c.onLine);
        EXPECT_TRUE(line.untouchedFrom(c.onLine.size())) << c.onLine.size();
    }
}

// A sender that leaves in the middle of a frame sends CAN there and nothing more; a CAN inside
// a frame that goes on is data.
TEST(FrameReader, FrameThatStopsRightAfterACanIsCancelled) {
    Bytes block = blockFrame(3);
    block[40] = 0x18;
    struct Case {
        Bytes onLine;
        FrameStatus status;
    };
    // Cut after 41 bytes, the block ends on the 0x18 at index 40. One byte more makes that 0x18
    // plain data, and the same silence then counts as cut short.
    const std::vector<Case> cases = {
        {Bytes(block.begin(), block.begin() + 41), FrameStatus::Cancelled},
        {Bytes(block.begin(), block.begin() + 42), FrameStatus::CutShort},
        {{0x01, 0x18}, FrameStatus::Cancelled},
        {{0x02, 0x24, 'D', 0x18}, FrameStatus::Cancelled},
    };
    for (const auto& c : cases) {
        Line line;
        line.answer(c.onLine);
        EXPECT_EQ(line.exchange(), c.status) << c.onLine.size();
        EXPECT_EQ(line.head(c.onLine.size()), c.onLine);
    }
}

TEST(FrameReader, LineErrorStopsBeforeTheFaultyByteAndLeavesItInTheUart) {
    const Bytes block = blockFrame(9);
    for (std::uint8_t error : {std::uint8_t{0x02}, std::uint8_t{0x04}, std::uint8_t{0x08}}) {
        // Covers the first byte, the header, the data and index 132, the last byte of the block.
        for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{132}}) {
            Line line;
            // Queues the bytes before `at` clean and the rest marked with the error, so block[at]
            // is the first faulty one.
            line.port.partner = [&](std::uint8_t) {
                line.port.receive(Bytes(block.begin(), block.begin() + static_cast<long>(at)));
                line.port.receive(Bytes(block.begin() + static_cast<long>(at), block.end()), error);
            };
            EXPECT_EQ(line.exchange(), FrameStatus::LineError) << int(error) << " at " << at;
            EXPECT_EQ(line.head(at), Bytes(block.begin(), block.begin() + static_cast<long>(at)));
            if (at == 0) {
                // Nothing was stored, so the reply byte is still in its cell.
                EXPECT_EQ(line.buffer[0], kNak);
            }
            EXPECT_TRUE(line.untouchedFrom(std::max<std::size_t>(at, 1)));
            EXPECT_EQ(line.port.pending(), block.size() - at);
            EXPECT_EQ(line.port.in(serial::kData), block[at]);
        }
    }
}

TEST(FrameReader, BreakBitIsNotALineError) {
    Line line;
    line.answer(kEndOfBatch, 0x10);
    EXPECT_EQ(line.exchange(), FrameStatus::Complete);
    EXPECT_EQ(line.head(3), kEndOfBatch);
}

TEST(FrameReader, SendsAnyReplyByteExactlyOnce) {
    for (std::uint8_t reply : {std::uint8_t{0x06}, std::uint8_t{0x15}, std::uint8_t{0x58}}) {
        Line line;
        line.buffer[0] = reply;
        line.answer({0x04});
        EXPECT_EQ(line.exchange(), FrameStatus::EndOfFile);
        EXPECT_EQ(line.port.sent, Bytes{reply});
    }
}

// A transmitter that never becomes free.
class StuckTransmitter : public serial::IoPort {
  public:
    explicit StuckTransmitter(FakeClock& clock) : clock_(clock) {}
    std::uint8_t in(std::uint16_t) override {
        // Each poll moves the time on, so a loop that waits on this port reaches its deadline:
        // 10,000 reads make up the 1000 ms budget.
        clock_.advance(100us);
        return 0x00;
    }
    void out(std::uint16_t, std::uint8_t value) override { sent.push_back(value); }
    Bytes sent;

  private:
    FakeClock& clock_;
};

TEST(FrameReader, BusyTransmitterCutsShortWithNothingSent) {
    FakeClock clock;
    StuckTransmitter port(clock);
    serial::ReplyBuffer buffer{};
    buffer[0] = kNak;
    const auto start = clock.now();
    EXPECT_EQ(serial::exchange(port, clock, kBudget, buffer), FrameStatus::CutShort);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_GE(clock.now() - start, kBudget);
    EXPECT_LT(clock.now() - start, kBudget + 20ms);
}

// Each byte of the partner's answer comes `gap` after the previous one (or the reply).
void answerSlowly(Line& line, const Bytes& bytes, std::chrono::microseconds gap) {
    // The counter and the due time outlive this function because the callbacks share them. The
    // Line is held by reference and must outlive the exchange.
    auto next = std::make_shared<std::size_t>(0);
    // The far future holds back every byte until the reply has been sent.
    auto due = std::make_shared<FakeClock::time_point>(FakeClock::time_point::max());
    line.port.partner = [&line, due, gap](std::uint8_t) { *due = line.clock.now() + gap; };
    line.port.onIdle = [&line, bytes, gap, next, due] {
        // Waits until the previous byte has been taken, and the next gap runs from the actual
        // delivery, so small delays add up.
        if (*next < bytes.size() && line.port.pending() == 0 && line.clock.now() >= *due) {
            line.port.receive(bytes[(*next)++]);
            *due = line.clock.now() + gap;
        }
    };
}

TEST(FrameReader, EveryByteHasItsOwnBudget) {
    struct Case {
        std::chrono::microseconds gap;
        FrameStatus status;
    };
    // At 990 ms a byte, the fifteen bytes take nearly 15 seconds, which passes only if the budget
    // restarts each time. At 1030 ms the very first byte is already too late.
    const std::vector<Case> cases = {
        {kBudget - 10ms, FrameStatus::Complete},
        {kBudget + 30ms, FrameStatus::NoReply},
    };
    for (const auto& c : cases) {
        Line line;
        answerSlowly(line, kNameFrame, c.gap);
        EXPECT_EQ(line.exchange(), c.status) << c.gap.count();
    }
}

TEST(FrameReader, LateByteWithinAFrameCutsItShort) {
    Line line;
    auto sent = std::make_shared<bool>(false);
    line.port.partner = [&line](std::uint8_t) { line.port.receive(Bytes{0x02, 0x24, 'A'}); };
    const auto start = line.clock.now();
    line.port.onIdle = [&line, sent, start] {
        // The flag lets the byte go out once only, although the callback runs again and again.
        if (!*sent && line.clock.now() - start > kBudget + 30ms) {
            *sent = true;
            line.port.receive(Bytes{'B'});
        }
    };
    EXPECT_EQ(line.exchange(), FrameStatus::CutShort);
    EXPECT_EQ(line.head(3), (Bytes{0x02, 0x24, 'A'}));
    EXPECT_TRUE(line.untouchedFrom(3));
}

}  // namespace

// On a line whose frames come back to back, a frame that stops for longer than the longest
// pause has lost a byte and is cut short then; bytes that come within it make the frame, and
// the first byte keeps the whole budget.
TEST(FrameReader, AFrameThatStopsLongerThanTheLongestPauseIsCutShortThen) {
    constexpr auto kPause = 50ms;
    struct Case {
        const char* what;
        Bytes onLine;
        std::chrono::microseconds gap;  // before each byte, the first one too
        FrameStatus status;
        std::chrono::microseconds least;
        std::chrono::microseconds most;
    };
    const Bytes block = blockFrame(3);
    // Fifteen gaps of 40 ms take 600 ms, far over a single pause, yet the name frame completes.
    // The late first byte comes at 990 ms, inside the budget; the next would need another 990 ms,
    // so the frame is cut short 50 ms later, at about 1040 ms.
    const std::vector<Case> cases = {
        {"a block that stops after 50 bytes", Bytes(block.begin(), block.begin() + 50), 0ms,
         FrameStatus::CutShort, kPause, kPause + 5ms},
        {"a name frame one byte short", Bytes(kNameFrame.begin(), kNameFrame.end() - 1), 0ms,
         FrameStatus::CutShort, kPause, kPause + 5ms},
        {"bytes that come within the pause", kNameFrame, kPause - 10ms, FrameStatus::Complete,
         15 * (kPause - 10ms), 15 * kPause},
        {"a first byte late by more than the pause",
         {0x02, 0x25, 0x04},
         kBudget - 10ms,
         FrameStatus::CutShort,
         kBudget - 10ms + kPause,
         kBudget + kPause},
        {"no first byte", {}, 0ms, FrameStatus::NoReply, kBudget, kBudget + 10ms},
    };
    for (const auto& c : cases) {
        Line line;
        // Without a gap the bytes are queued in one go, so the time measured is almost wholly the
        // final wait.
        if (c.gap == 0ms) {
            line.answer(c.onLine);
        } else {
            answerSlowly(line, c.onLine, c.gap);
        }
        const auto start = line.clock.now();
        EXPECT_EQ(serial::exchange(line.port, line.clock, kBudget, line.buffer, kPause), c.status)
            << c.what;
        const auto took = line.clock.now() - start;
        EXPECT_GE(took, c.least) << c.what;
        EXPECT_LT(took, c.most) << c.what;
    }
}
