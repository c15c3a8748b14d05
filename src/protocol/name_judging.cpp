/*
 * Sorts frames by their second byte into batch end or name, and remembers a refused name frame so
 * that an identical repeat passes.
 */
#include "protocol/name_judging.h"

#include <algorithm>

#include "protocol/control.h"

namespace protocol {

NameVerdict NameFrameJudge::judge(std::span<const std::uint8_t> frame) {
    if (frame[1] == kEndBatchMark) {
        refused_.reset();
        return frame[kEndBatchFrameSize - 1] == kEot ? NameVerdict::EndOfBatch
                                                     : NameVerdict::Damaged;
    }
    NameFrame bytes{};
    std::copy_n(frame.begin(), kNameFrameSize, bytes.begin());
    const bool sound =
        bytes[kNameEndAt] == kEot &&
        bytes[kNameCheckAt] == checkByte(std::span(bytes).subspan(kNameBytesAt, kNameBytesSize));
    if (sound || refused_ == bytes) {
        refused_.reset();
        return NameVerdict::Name;
    }
    // Replaces any earlier refusal, so a different damaged frame in between starts the comparison
    // over.
    refused_ = bytes;
    return NameVerdict::Damaged;
}

}  // namespace protocol
