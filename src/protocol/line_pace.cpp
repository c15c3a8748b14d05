#include "protocol/line_pace.h"

#include <algorithm>

#include "protocol/control.h"
#include "wire/wire_format.h"

namespace protocol {

void LinePace::sent(time_point now, std::size_t bytes, std::chrono::microseconds byteTime) {
    sentAt_ = now;
    droppedEarly_ = false;
    heard_.clear();
    block_ = bytes >= kBlockFrameSize;
    // The frame and the reply byte, with a tenth off for rates that are not quite exact.
    earliest_ = byteTime * static_cast<long long>(bytes + 1) * 9 / 10;
}

bool LinePace::mayAnswer(time_point now) const {
    const bool judged = (rateKept_ && block_) || pacedReplies_ >= kRepliesToTrust;
    return !judged || now - sentAt_ >= earliest_;
}

void LinePace::answered(time_point now, std::uint8_t reply) {
    canAt_.reset();
    if (rateKept_) {
        // On a line at its rate the reply follows a stray byte within the frame's time. After
        // a drop the partner asked again instead: what was dropped was its reply.
        misjudged_ = droppedEarly_ && reply != kAck ? misjudged_ + 1 : 0;
        if (misjudged_ >= kMisjudgedToDoubt) {
            rateKept_ = false;
            pacedReplies_ = 0;
            if (doubt_ != nullptr) {
                *doubt_ = true;
            }
        }
    }
    const auto took = now - sentAt_;
    if (took < earliest_) {
        pacedReplies_ = 0;
        return;
    }
    // Only an ACK goes out the moment the frame is in. Any other reply may come when the
    // partner's own wait ran out (a frame cut short, a partner that asked again), however soon
    // that is, and a reply that took much longer says nothing of the line's rate either: taken
    // for the line's pace, a fast line's prompt ACKs would all be dropped as early.
    if (reply == kAck && took <= earliest_ + earliest_ / 2 + kPartnerLatency &&
        pacedReplies_ < kRepliesToTrust) {
        ++pacedReplies_;
    }
}

void LinePace::cancelDropped(time_point now, std::chrono::microseconds after) {
    if (!canAt_) {
        canAt_ = now;
        goneAfter_ = after;
    }
}

std::optional<LinePace::time_point> LinePace::partnerGoneAt() const {
    if (!canAt_) {
        return std::nullopt;
    }
    return std::max(*canAt_, sentAt_ + earliest_) + goneAfter_;
}

}  // namespace protocol
