/*
 * Feeds hand-built wire traces through readTraceRows and exchangeOf, then checks the events, gaps,
 * faults and summary that come out. Each trace is a list of timed steps, which writtenTrace turns
 * into text, so the tests cover the reading of the rows as well as their interpretation. The
 * counts expected in the summary follow from the steps, and a change to one step usually moves
 * several of them. Two small functions, nearestLineSpeed and headingRate, are also tested
 * directly.
 */
#include "traceview/exchange.h"

#include <gtest/gtest.h>

#include "traceview/written_trace.h"

namespace traceview {
namespace {

using trace::FrameKind;
using traceview_test::blockFrame;
using traceview_test::kAck;
using traceview_test::kNak;
using traceview_test::nameFrame;
using traceview_test::Spoil;
using traceview_test::writtenTrace;

Exchange exchangeOfText(const std::string& text) {
    return exchangeOf(readTraceRows(text));
}

// Keeps the verdicts in event order but leaves out replies and stray bytes, so the result lines up
// with the frames alone. An EOT still counts as a frame here.
std::vector<Verdict> frameVerdicts(const Exchange& exchange) {
    std::vector<Verdict> verdicts;
    for (const Event& event : exchange.events) {
        if (event.kind != FrameKind::Ack && event.kind != FrameKind::Nak &&
            event.kind != FrameKind::Can && event.kind != FrameKind::Stray) {
            verdicts.push_back(event.verdict);
        }
    }
    return verdicts;
}

// A receiver's view of a batch: the name refused once, a block damaged in each part, one cut
// short, a repeat, the end with nothing answered.
TEST(Exchange, EachFrameGetsItsVerdictAndTheSummaryCountsThem) {
    auto cut = blockFrame(2);
    // A whole block frame has 133 bytes. At 60 it still has its number, complement and part of its
    // data, but neither check byte nor trailer.
    cut.resize(60);
    const Exchange exchange = exchangeOfText(writtenTrace({
        {10'000, "TX", kNak},
        {20'000, "RX", nameFrame("ONE     DAT")},
        {30'000, "TX", kNak},
        {40'000, "RX", nameFrame("ONE     DAT")},
        {50'000, "TX", kAck},
        {60'000, "RX", blockFrame(1)},
        {70'000, "TX", kAck},
        {80'000, "RX", blockFrame(2, 0x41, Spoil::Check)},
        {90'000, "TX", kNak},
        {100'000, "RX", blockFrame(2, 0x41, Spoil::Complement)},
        {110'000, "TX", kNak},
        {120'000, "RX", blockFrame(2, 0x41, Spoil::Trailer)},
        {130'000, "TX", kNak},
        {140'000, "RX", cut},
        {150'000, "TX", kNak},
        {160'000, "RX", blockFrame(2)},
        {170'000, "TX", kAck},
        {180'000, "RX", blockFrame(2)},  // its ACK was lost: again, and answered again
        {190'000, "TX", kAck},
        {200'000, "RX", {wire::kEot}},
    }));
    EXPECT_EQ(exchange.directions, (std::array<std::string, 2>{"TX", "RX"}));
    // One verdict for each RX step, in order: two names, eight block steps less none skipped, and
    // the EOT, which nothing answers.
    EXPECT_EQ(frameVerdicts(exchange),
              (std::vector<Verdict>{Verdict::Refused, Verdict::Accepted, Verdict::Accepted,
                                    Verdict::Damaged, Verdict::Damaged, Verdict::Damaged,
                                    Verdict::CutShort, Verdict::Repeated, Verdict::Repeated,
                                    Verdict::Unanswered}));
    const Summary& s = exchange.summary;
    EXPECT_EQ(s.files, std::vector<std::string>{"ONE.DAT"});
    // Seven RX steps follow block 1's number or block 2's, but the one cut short is not counted as
    // a block frame.
    EXPECT_EQ(s.blockFrames, 6);
    EXPECT_EQ(s.repeats, 4);  // block 2 after block 2, whatever became of the one before
    EXPECT_EQ(s.blocks, 2);
    EXPECT_EQ(s.damagedCheck, 1);
    EXPECT_EQ(s.damagedComplement, 1);
    EXPECT_EQ(s.damagedTrailer, 1);
    EXPECT_EQ(s.cutShort, 1);
    // The three spoiled parts and the frame cut short: 3 + 1 = 4.
    EXPECT_EQ(s.damaged, 4);
    EXPECT_EQ(s.refusedNames, 1);
    EXPECT_EQ(s.acks, 4);
    EXPECT_EQ(s.naks, 6);
    // Stored: block 1 and the first whole block 2 answered with ACK, not the second.
    EXPECT_EQ(s.payloadBytes, 256);
    int payloads = 0;
    for (const Event& event : exchange.events) {
        payloads += event.payload ? 1 : 0;
    }
    // Only the events whose data was stored carry a payload, which agrees with 2 * 128 = 256 bytes
    // above.
    EXPECT_EQ(payloads, 2);
}

// A frame with two parts wrong is one damaged frame, counted under both parts.
TEST(Exchange, AFrameWrongInTwoPartsIsOneDamagedFrame) {
    auto frame = blockFrame(3, 0x41, Spoil::Check);
    // The check byte covers the data alone, so this flip leaves the check fault as it was and adds
    // a second, independent one.
    frame[wire::kBlockComplementAt] ^= 1;
    const Summary s =
        exchangeOfText(writtenTrace({{10'000, "RX", frame}, {200'000, "TX", kNak}})).summary;
    EXPECT_EQ(s.damaged, 1);
    EXPECT_EQ(s.damagedCheck, 1);
    EXPECT_EQ(s.damagedComplement, 1);
}

TEST(Exchange, SilencesBecomeGapsAndARepliesAfterOneATimeOut) {
    const Exchange exchange = exchangeOfText(writtenTrace({
        {0, "TX", kNak},
        {3'000'000, "TX", kNak},  // 3 s of nothing: the receiver's wait ran out
        {3'100'000, "RX", blockFrame(1)},
        {3'400'000, "TX", kAck},  // 0.3 s: no gap drawn, no time-out
    }));
    EXPECT_EQ(exchange.summary.timeouts, 1);
    ASSERT_EQ(exchange.gaps.size(), 1U);
    // The bound allows 100 ms between the stamps of the two NAKs and the edges of the gap, so the
    // test does not fix where exactly a gap begins.
    EXPECT_GT(exchange.gaps[0].to - exchange.gaps[0].from, Micros{2'900'000});
    EXPECT_EQ(exchange.summary.longestGap, exchange.gaps[0].to - exchange.gaps[0].from);
    EXPECT_TRUE(exchange.events[1].timeout);
    EXPECT_FALSE(exchange.events[3].timeout);
}

TEST(Exchange, TheLineSimulatorsFaultsAndDirections) {
    auto frame = blockFrame(7);
    std::vector<std::uint8_t> marks(frame.size(), 0);
    // Marks run parallel to the frame's bytes, one for each, with 0 for a byte the line left
    // alone.
    marks[10] = trace::mark::kFlipped;
    marks[20] = trace::mark::kDroppedBefore;
    marks[30] = trace::mark::kDroppedBefore | trace::mark::kFlipped;  // written "*"
    const Exchange exchange = exchangeOfText(
        writtenTrace({{1'000, "B>A", kNak}, {5'000, "A>B", frame, marks}, {200'000, "B>A", kAck}},
                     "linesim wire trace"));
    // The trace begins with B>A, yet A>B is direction 0: the order here is not that of first
    // appearance.
    EXPECT_EQ(exchange.directions, (std::array<std::string, 2>{"A>B", "B>A"}));
    ASSERT_EQ(exchange.faults.size(), 3U);
    EXPECT_EQ(exchange.faults[0].direction, 0);
    // Bytes 10 and 20 belong to the same frame, so each fault needs a time of its own within it.
    EXPECT_LT(exchange.faults[0].at, exchange.faults[1].at);
    EXPECT_EQ(exchange.summary.lineFaults[0], 1);  // flipped
    EXPECT_EQ(exchange.summary.lineFaults[3], 1);  // dropped before
    EXPECT_EQ(exchange.summary.lineFaults[6], 1);  // several, not told apart
}

TEST(Exchange, TheLinesByteTimeFromTheHeadingOrFromTheReplies) {
    // 133 bytes at 9600 bit/s take 138.5 ms; the ACK comes just after.
    const std::vector<traceview_test::Step> steps = {
        {0, "TX", kNak},       {10'000, "RX", blockFrame(1)},
        {149'000, "TX", kAck}, {150'000, "RX", blockFrame(2)},
        {289'000, "TX", kAck}, {290'000, "RX", blockFrame(3)},
        {900'000, "TX", kAck},  // one answered late moves no median
    };
    // The first two replies give 139,000 / 133, about 1045 us a byte, close to the 1041.7 us of
    // 9600 bit/s. The third gives 610,000 / 133, about 4586 us; a mean of the three would be about
    // 2226 us and miss the speed.
    const Exchange measured = exchangeOfText(writtenTrace(steps));
    EXPECT_FALSE(measured.summary.rateGiven);
    EXPECT_EQ(nearestLineSpeed(measured.summary.byteTimeUs), 9600);
    const Exchange given = exchangeOfText(writtenTrace(steps, "trace at 2400 bit/s"));
    EXPECT_TRUE(given.summary.rateGiven);
    // Ten bits on the line for each byte: 10,000,000 / 2400 is about 4166.7 us. The heading wins
    // although the same steps measure as 9600 bit/s.
    EXPECT_NEAR(given.summary.byteTimeUs, 10e6 / 2400, 0.01);
}

TEST(Exchange, NearestLineSpeed) {
    // A byte time of 1100 us means about 9091 bit/s, near enough to 9600. 1500 us means about 6667
    // bit/s, too far from any speed, and gives 0, as does a byte time of 0.
    const std::vector<std::pair<double, int>> cases = {
        {1041.7, 9600}, {1100, 9600}, {4166.7, 2400}, {200'000, 50}, {1500, 0}, {1.0, 0}, {0, 0},
    };
    for (const auto& [byteTime, speed] : cases) {
        EXPECT_EQ(nearestLineSpeed(byteTime), speed) << byteTime;
    }
    EXPECT_EQ(headingRate({"COM1 at 9600 bps"}), 9600);
    // The digits in COM1 and ttyS0 must not be taken for a rate.
    EXPECT_EQ(headingRate({"tavren wire trace, COM1 /dev/ttyS0"}), std::nullopt);
}

}  // namespace
}  // namespace traceview
