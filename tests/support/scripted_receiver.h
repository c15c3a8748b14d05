#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "protocol/control.h"
#include "support/memory_port.h"
#include "support/wire.h"

namespace testing_support {

// The far end of a MemoryPort as a receiving end. It splits what the program sends into frames
// and signals and answers each one: from the script while it lasts, then as a willing receiver
// does (ACK to a block frame and to the end-of-batch frame; ACK and the next NAK to a name
// frame and to EOT). Like a real receiving end it asks again with NAK when the line has been
// quiet for its poll budget. An empty reply switches it off: it asks no more from then on. A
// CAN stops it, as it does a real receiving end: it answers nothing more.
class ScriptedReceiver {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // Empty polls of the line status that make up the receiver's poll budget.
    static constexpr long kBudgetPolls = 30'000;

    // `opening` goes on the line at the first empty poll, after the program's first drain.
    explicit ScriptedReceiver(MemoryPort& port, Bytes opening = {protocol::kNak}) : port_(port) {
        port_.partner = [this](std::uint8_t byte) { take(byte); };
        port_.onIdle = [this, opening = std::move(opening)] {
            if (!opened_) {
                opened_ = true;
                answer(opening);
            } else if (!switchedOff_ && !stopped_ && ++quietPolls_ >= kBudgetPolls) {
                answer({protocol::kNak});
            }
        };
    }

    // Replies to the next frames, in order.
    void script(std::vector<Bytes> replies) {
        replies_.insert(replies_.end(), replies.begin(), replies.end());
    }

    // False for a partner that takes no notice of a CAN.
    bool stopsAtCan = true;
    // Switched off once it has answered this many frames.
    std::size_t silentAfter = SIZE_MAX;
    std::vector<Bytes> frames;                        // every frame or signal, in order
    std::function<void(const Bytes& frame)> onFrame;  // runs before the frame is answered

  private:
    void take(std::uint8_t byte) {
        current_.push_back(byte);
        if (!frameComplete(current_)) {
            return;
        }
        frames.push_back(current_);
        current_.clear();
        if (onFrame) {
            onFrame(frames.back());
        }
        Bytes reply = defaultReply(frames.back());
        if (!replies_.empty()) {
            reply = replies_.front();
            replies_.pop_front();
        }
        // A receiving end that has read a CAN has stopped.
        if (stopsAtCan && frames.back() == Bytes{protocol::kCan}) {
            stopped_ = true;
        }
        if (stopped_) {
            return;
        }
        answer(reply);
        if (frames.size() >= silentAfter) {
            switchedOff_ = true;
        }
    }

    void answer(const Bytes& reply) {
        quietPolls_ = 0;
        switchedOff_ = switchedOff_ || reply.empty();
        port_.receive(reply);
    }

    static Bytes defaultReply(const Bytes& frame) {
        switch (frame.front()) {
            case protocol::kSoh:
                return {protocol::kAck};
            case protocol::kStx:
                return frame[1] == protocol::kNameMark ? Bytes{protocol::kAck, protocol::kNak}
                                                       : Bytes{protocol::kAck};
            case protocol::kEot:
                return {protocol::kAck, protocol::kNak};
            default:
                return {};
        }
    }

    MemoryPort& port_;
    Bytes current_;
    std::deque<Bytes> replies_;
    bool opened_ = false;
    bool switchedOff_ = false;
    bool stopped_ = false;
    long quietPolls_ = 0;
};

}  // namespace testing_support
