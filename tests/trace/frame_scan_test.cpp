/*
 * Checks how a burst of bytes is cut into frames by the byte values alone, and how a padded name
 * from the wire becomes a readable one.
 */
#include "trace/frame_scan.h"

#include <gtest/gtest.h>

#include "wire/wire_format.h"

namespace trace {
namespace {

// Stray bytes between frames come as one run; a block frame cut short takes the rest.
TEST(FrameScan, FramesRepliesAndRunsOfStrayBytes) {
    // The last 15h would be a NAK by itself; after SOH, 7 and 248 (255 - 7) it is the fourth byte
    // of the cut block frame.
    std::vector<std::uint8_t> burst{0x41,       0x42, wire::kAck, wire::kStx, wire::kEndBatchMark,
                                    wire::kEot, 0x43, wire::kNak, wire::kSoh, 7,
                                    248,        0x15};
    const auto frames = scanFrames(burst);
    const std::vector<std::pair<FrameKind, std::size_t>> expected = {
        {FrameKind::Stray, 2}, {FrameKind::Ack, 1}, {FrameKind::EndOfBatch, 3},
        {FrameKind::Stray, 1}, {FrameKind::Nak, 1}, {FrameKind::BlockCutShort, 4},
    };
    ASSERT_EQ(frames.size(), expected.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].kind, expected[i].first) << i;
        EXPECT_EQ(frames[i].size, expected[i].second) << i;
        // Frames lie end to end, so no byte is lost or counted twice.
        EXPECT_EQ(frames[i].at, at) << i;
        at += frames[i].size;
    }
}

TEST(FrameScan, ListingName) {
    const std::string name = "ONE     DAT";
    EXPECT_EQ(listingName(std::vector<std::uint8_t>(name.begin(), name.end())), "ONE.DAT");
    // A blank extension leaves no dot, and a control byte becomes a question mark.
    const std::string bare = "README\x01   ";
    EXPECT_EQ(listingName(std::vector<std::uint8_t>(bare.begin(), bare.end())), "README?");
}

}  // namespace
}  // namespace trace
