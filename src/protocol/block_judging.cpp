#include "protocol/block_judging.h"

namespace protocol {

BlockVerdict judgeBlock(std::span<const std::uint8_t, kBlockFrameSize> frame, int expected) {
    if (!testBlockFrame(frame)) {
        return BlockVerdict::Bad;
    }
    const int n = frame[kBlockNumberAt];
    // Expected 0 means block 255 was stored last: a 255 now is that block again, its
    // acknowledgement lost on the way, not a block from ahead.
    if (expected == 0 && n == 255) {
        return BlockVerdict::Repeat;
    }
    if (n > expected) {
        return BlockVerdict::Lost;
    }
    if (n < expected) {
        return BlockVerdict::Repeat;
    }
    return BlockVerdict::Good;
}

}  // namespace protocol
