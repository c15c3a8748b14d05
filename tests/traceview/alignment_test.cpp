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

TraceRows rowsOf(const std::vector<traceview_test::Step>& steps) {
    return readTraceRows(writtenTrace(steps));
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
    EXPECT_EQ(alignment.matches, 2U);
    EXPECT_EQ(alignment.firstDirection, "TX");
    EXPECT_EQ(alignment.secondDirection, "RX");
    EXPECT_EQ(alignment.offset, Micros{-2'001'000});
    // The lanes: the sender's TX beside the receiver's RX, then the replies the other way.
    const std::vector<Exchange> exchanges = {exchangeOf(sender), exchangeOf(receiver)};
    const std::vector<Lane> lanes = lanesOf(exchanges, alignment);
    ASSERT_EQ(lanes.size(), 4U);
    EXPECT_EQ(std::make_pair(lanes[0].trace, lanes[0].direction), std::make_pair(0UL, 0));
    EXPECT_EQ(std::make_pair(lanes[1].trace, lanes[1].direction), std::make_pair(1UL, 1));
    EXPECT_EQ(std::make_pair(lanes[2].trace, lanes[2].direction), std::make_pair(1UL, 0));
    EXPECT_EQ(std::make_pair(lanes[3].trace, lanes[3].direction), std::make_pair(0UL, 1));
}

TEST(Alignment, NothingInCommonIsNoAlignment) {
    const Alignment alignment = alignTraces(rowsOf({{1'000, "TX", blockFrame(1, 0x11)}}),
                                            rowsOf({{1'000, "RX", blockFrame(1, 0x12)}}));
    EXPECT_EQ(alignment.matches, 0U);
    EXPECT_EQ(alignment.offset, Micros{0});
}

}  // namespace
}  // namespace traceview
