#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "console/clock.h"

namespace protocol {

// What the replies have shown of the line under this end's frames. On a line that runs at the
// set rate (a serial port, a paced cable, a remote port) no reply can come before the frame it
// answers and the reply byte itself have had time to pass: a byte that comes sooner arrived
// while the frame was still going out, as a doubled reply or noise does, and answers nothing.
// A line that has carried a reply sooner than that runs faster than its rate (a pseudo-terminal
// straight to its partner), and the rule is not used there. Time is an input.
class LinePace {
  public:
    using time_point = console::Clock::time_point;

    // A frame of `bytes` goes out at `now`, each byte taking `byteTime` at the set rate.
    void sent(time_point now, std::size_t bytes, std::chrono::microseconds byteTime);
    // Whether a byte seen at `now` may be the reply to the frame sent last.
    bool mayAnswer(time_point now) const;
    // The byte `reply` seen at `now` was taken as the reply.
    void answered(time_point now, std::uint8_t reply);

  private:
    static constexpr int kRepliesToTrust = 3;
    // How long a partner, its adapter and a network may add to a reply.
    static constexpr std::chrono::milliseconds kPartnerLatency{100};

    time_point sentAt_{};
    std::chrono::microseconds earliest_{0};  // the shortest time a reply can take
    int pacedReplies_ = 0;
};

}  // namespace protocol
