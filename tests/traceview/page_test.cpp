#include "traceview/page.h"

#include <gtest/gtest.h>

#include <regex>

#include "traceview/page_data.h"
#include "traceview/written_trace.h"

namespace traceview {
namespace {

using traceview_test::blockFrame;
using traceview_test::kAck;
using traceview_test::writtenTrace;

TEST(Page, SelfContainedAndItsDataCannotEndTheScript) {
    // A name that would close the script element if written as it is.
    const PageTrace trace{
        "</script><b>", "/tmp/x",
        readTraceRows(writtenTrace({{1'000, "TX", blockFrame(1)}, {200'000, "RX", kAck}},
                                   "heading </script> & more"))};
    const std::string page = pageOf({trace});
    EXPECT_EQ(page.find("</script><b>"), std::string::npos);
    EXPECT_EQ(page.find("heading </script>"), std::string::npos);
    // Nothing is fetched: no address, no external source or style sheet.
    EXPECT_FALSE(std::regex_search(page, std::regex("https?://|src=|<link|@import|url\\(")));
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(jsonString("a\"b\\c<\n"), "\"a\\\"b\\\\c\\u003c\\u000a\"");
}

TEST(Page, EventCodesCarryKindVerdictAndFlags) {
    Event event;
    event.kind = trace::FrameKind::Block;
    event.verdict = Verdict::Damaged;
    event.faults = fault::kCheck;
    event.repeat = true;
    EXPECT_EQ(eventCode(event), 0 | 2 << 4 | 1 << 9 | 2 << 10);
    event = Event{};
    event.kind = trace::FrameKind::Nak;
    event.timeout = true;
    EXPECT_EQ(eventCode(event), 6 | 5 << 4 | 1 << 8);
}

// A trace too large to keep every byte keeps those of the frames that went wrong.
TEST(Page, LargeTracesKeepOnlyTheBytesOfFramesThatWentWrong) {
    std::vector<traceview_test::Step> steps;
    long long at = 0;
    const std::size_t frames = kBytesKeptWhole / 133 + 10;
    for (std::size_t i = 0; i < frames; ++i) {
        steps.push_back({at += 10'000, "TX", blockFrame(static_cast<int>(i % 256 + 1))});
        steps.push_back({at += 10'000, "RX", kAck});
    }
    steps.push_back({at += 10'000, "TX", blockFrame(9, 0x41, traceview_test::Spoil::Check)});
    const std::string page = pageOf({PageTrace{"big", "big", readTraceRows(writtenTrace(steps))}});
    const auto bytesAt = page.find("\"bytes\":{");
    ASSERT_NE(bytesAt, std::string::npos);
    const std::string kept = page.substr(bytesAt, page.find('}', bytesAt) - bytesAt);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), ':'), 2);  // "bytes": and the one frame
    EXPECT_LT(page.size(), frames * 40);
}

}  // namespace
}  // namespace traceview
