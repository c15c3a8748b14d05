#include "traceview/trace_rows.h"

#include <gtest/gtest.h>

#include "traceview/written_trace.h"

namespace traceview {
namespace {

using traceview_test::blockFrame;
using traceview_test::writtenTrace;

TEST(TraceRows, ReadsBackWhatTheWriterWrote) {
    const auto frame = blockFrame(1, 0x15);  // data of NAK bytes: "<NAK>" in the text column
    std::vector<std::uint8_t> marks(frame.size(), 0);
    marks[0] = trace::mark::kDroppedBefore;
    marks[40] = trace::mark::kFlipped;
    marks[132] = trace::mark::kFlipped | trace::mark::kDoubled;
    const std::string text = writtenTrace(
        {{100, "RX", {0x15}}, {5'000, "A>B", frame, marks}, {900'000, "B>A", {0x06, 0x41, 0x20}}},
        "linesim wire trace, a=x b=y");
    const TraceRows rows = readTraceRows(text);
    ASSERT_EQ(rows.bursts.size(), 3U);
    EXPECT_EQ(rows.headings, std::vector<std::string>{"linesim wire trace, a=x b=y"});
    EXPECT_TRUE(rows.unreadLines.empty());
    EXPECT_EQ(rows.bursts[0].at, Micros{100});
    EXPECT_EQ(rows.bursts[0].direction, "RX");
    EXPECT_EQ(rows.bursts[1].direction, "A>B");
    EXPECT_EQ(rows.bursts[1].bytes, frame);
    std::vector<std::uint8_t> expected = marks;
    expected[132] = markOfSign('*');  // several marks: the row does not say which
    EXPECT_EQ(rows.bursts[1].marks, expected);
    EXPECT_EQ(rows.bursts[2].bytes, (std::vector<std::uint8_t>{0x06, 0x41, 0x20}));
    EXPECT_TRUE(rows.bursts[1].notes.empty());  // its "=" and "!" rows are the bytes' own
}

// Rows of the first trace format (no names, no marks), a CR LF file, a diagnosis row below a
// burst, and lines that are no trace row.
TEST(TraceRows, OlderTracesOtherNotesAndStrayLines) {
    const std::string text =
        "# tavren wire trace, COM1 /dev/ttyS0: TX sent, RX received\r\n"
        "   time (us) dir hex                                              text\r\n"
        "        2642 RX  15                                               <NAK>\r\n"
        "        2700 TX  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\r\n"
        "                 51                                               Q\r\n"
        "                 ? byte 0Ah arrives as 0Dh\r\n"
        "                 = ACK; speed 2400 bit/s likely; NAK\r\n"
        "this is no trace row\r\n"
        "        9999 RX  ZZ                                               <NAK>\r\n";
    const TraceRows rows = readTraceRows(text);
    ASSERT_EQ(rows.bursts.size(), 2U);
    EXPECT_EQ(rows.bursts[1].bytes.size(), 17U);
    EXPECT_EQ(rows.bursts[1].bytes.back(), 'Q');
    EXPECT_EQ(rows.bursts[1].notes,
              (std::vector<std::string>{"? byte 0Ah arrives as 0Dh", "= speed 2400 bit/s likely"}));
    EXPECT_EQ(rows.unreadLines, (std::vector<std::size_t>{8, 9}));
}

TEST(TraceRows, HexWhoseTextDoesNotMatchIsANote) {
    // A diagnosis that happens to begin like hex is not taken for bytes.
    const std::string text =
        "        2642 RX  15                                               <NAK>\n"
        "                 AB CD EF                                         seen\n";
    const TraceRows rows = readTraceRows(text);
    ASSERT_EQ(rows.bursts.size(), 1U);
    EXPECT_EQ(rows.bursts[0].bytes.size(), 1U);
    ASSERT_EQ(rows.bursts[0].notes.size(), 1U);
}

TEST(TraceRows, EachSignIsItsMark) {
    for (const std::uint8_t mark :
         {trace::mark::kFlipped, trace::mark::kDoubled, trace::mark::kGarbage,
          trace::mark::kDroppedBefore, trace::mark::kSilenceBefore, trace::mark::kPulledBefore}) {
        EXPECT_EQ(markOfSign(trace::markSign(mark)), mark);
    }
    EXPECT_EQ(markOfSign(' '), 0);
}

}  // namespace
}  // namespace traceview
