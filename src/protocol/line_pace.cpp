#include "protocol/line_pace.h"

namespace protocol {

void LinePace::sent(time_point now, std::size_t bytes, std::chrono::microseconds byteTime) {
    sentAt_ = now;
    // The frame and the reply byte, with a tenth off for rates that are not quite exact.
    earliest_ = byteTime * static_cast<long long>(bytes + 1) * 9 / 10;
}

bool LinePace::mayAnswer(time_point now) const {
    return pacedReplies_ < kRepliesToTrust || now - sentAt_ >= earliest_;
}

void LinePace::answered(time_point now) {
    const auto took = now - sentAt_;
    if (took < earliest_) {
        pacedReplies_ = 0;
        return;
    }
    // A reply that took much longer (a partner that asked again after its wait ran out) says
    // nothing of the line's rate.
    if (took <= earliest_ + earliest_ / 2 + kPartnerLatency && pacedReplies_ < kRepliesToTrust) {
        ++pacedReplies_;
    }
}

}  // namespace protocol
