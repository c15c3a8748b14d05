/*
 * Checks how traces of one transfer, each with its own clock, are brought together. The steps of a
 * test are written out as a trace and read back into rows, so the reader takes part as well. Two
 * sets of rows are then aligned on frames they share, which gives a clock offset and the pair of
 * directions that carry the same bytes. From the exchanges and these alignments the lanes are
 * ordered for display, and the tests compare that order as a short string.
 */
#include "traceview/alignment.h"

#include <gtest/gtest.h>

#include "traceview/page_data.h"
#include "traceview/written_trace.h"

namespace traceview {
namespace {

using traceview_test::blockFrame;
using traceview_test::kAck;
using traceview_test::kNak;
using traceview_test::writtenTrace;

// Times in the steps are in microseconds on that trace's own clock.
TraceRows rowsOf(const std::vector<traceview_test::Step>& steps) {
    return readTraceRows(writtenTrace(steps));
}

// The lanes as "TRACE:DIRECTION ...".
std::string lanesIn(const std::vector<Lane>& lanes, const std::vector<Exchange>& exchanges) {
    // A lane holds the index of its trace and of one of that trace's directions; the label is
    // looked up in the exchange, so the exchanges must be in the order the lanes were made from.
    std::string text;
    for (const Lane& lane : lanes) {
        text += (text.empty() ? "" : " ") + std::to_string(lane.trace) + ":" +
                exchanges[lane.trace].directions[static_cast<std::size_t>(lane.direction)];
    }
    return text;
}

// The sender started 2 s after the receiver; what it sent arrives 1 ms later by its clock.
TEST(Alignment, OnTheFramesBothHoldOnceAndTheMedianOfTheirTimes) {
    const TraceRows sender = rowsOf({{1'000, "RX", kNak},
                                     {2'000, "TX", blockFrame(1, 0x11)},
                                     {200'000, "RX", kNak},
                                     {201'000, "TX", blockFrame(1, 0x11)},  // twice: not used
                                     {400'000, "RX", kAck},
                                     {401'000, "TX", blockFrame(2, 0x22)},
                                     {600'000, "RX", kAck},
                                     {601'000, "TX", blockFrame(3, 0x33)}});
    const TraceRows receiver = rowsOf({{2'001'000, "TX", kNak},
                                       {2'003'000, "RX", blockFrame(1, 0x11)},
                                       {2'402'000, "RX", blockFrame(2, 0x22)},
                                       {2'602'500, "RX", blockFrame(3, 0x33)}});
    const Alignment alignment = alignTraces(sender, receiver);
    // Blocks 2 and 3 are the two matches. NAK and ACK are each sent more than once in the sender's
    // trace and, like the repeated block 1, cannot be paired with certainty.
    EXPECT_EQ(alignment.matches, 2U);
    EXPECT_EQ(alignment.firstDirection, "TX");
    EXPECT_EQ(alignment.secondDirection, "RX");
    // The offset is the first trace's time less the second's. Block 2 gives 401000 - 2402000 =
    // -2001000 and block 3 gives 601000 - 2602500 = -2001500; with an even number of values the
    // upper of the middle two is expected.
    EXPECT_EQ(alignment.offset, Micros{-2'001'000});
    // The lanes: the sender's TX beside the receiver's RX, then the replies the other way.
    const std::vector<Exchange> exchanges = {exchangeOf(sender), exchangeOf(receiver)};
    // Alignments go by trace index, each one against the first trace. The first has nothing to be
    // aligned with, so its entry is empty.
    EXPECT_EQ(lanesIn(lanesOf(exchanges, {{}, alignment}), exchanges), "0:TX 1:RX 1:TX 0:RX");
    // The receiver's trace first: its replies first, each direction still from its sending
    // end to its receiving end.
    const std::vector<Exchange> turned = {exchangeOf(receiver), exchangeOf(sender)};
    EXPECT_EQ(lanesIn(lanesOf(turned, {{}, alignTraces(receiver, sender)}), turned),
              "0:TX 1:RX 1:TX 0:RX");
}

// Both ends and the cable between them: each direction from its sender through the cable.
TEST(Alignment, BothEndsAndTheCable) {
    const TraceRows sender = rowsOf({{1'000, "RX", kNak},
                                     {2'000, "TX", blockFrame(1, 0x11)},
                                     {200'000, "RX", kAck},
                                     {201'000, "TX", blockFrame(2, 0x22)}});
    const TraceRows cable = rowsOf({{500, "B>A", kNak},
                                    {2'500, "A>B", blockFrame(1, 0x11)},
                                    {199'000, "B>A", kAck},
                                    {201'500, "A>B", blockFrame(2, 0x22)}});
    const TraceRows receiver = rowsOf({{400, "TX", kNak},
                                       {2'600, "RX", blockFrame(1, 0x11)},
                                       {201'600, "RX", blockFrame(2, 0x22)}});
    // The cable comes last in the list on purpose: the lanes must place it between the two ends by
    // what it carries, not by its index.
    const std::vector<Exchange> exchanges = {exchangeOf(sender), exchangeOf(receiver),
                                             exchangeOf(cable)};
    const std::vector<Alignment> alignments = {
        {}, alignTraces(sender, receiver), alignTraces(sender, cable)};
    // The sender's TX is paired with the cable direction that holds the same blocks, which leaves
    // B>A for the replies.
    EXPECT_EQ(alignments[2].secondDirection, "A>B");
    EXPECT_EQ(lanesIn(lanesOf(exchanges, alignments), exchanges),
              "0:TX 2:A>B 1:RX 1:TX 2:B>A 0:RX");
}

// Both blocks have number 1 and differ in their data alone, so an equal block number is not enough
// for a match. Without any match the offset stays 0.
TEST(Alignment, NothingInCommonIsNoAlignment) {
    const Alignment alignment = alignTraces(rowsOf({{1'000, "TX", blockFrame(1, 0x11)}}),
                                            rowsOf({{1'000, "RX", blockFrame(1, 0x12)}}));
    EXPECT_EQ(alignment.matches, 0U);
    EXPECT_EQ(alignment.offset, Micros{0});
}

}  // namespace
}  // namespace traceview
