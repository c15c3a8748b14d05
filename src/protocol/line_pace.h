#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/clock.h"
#include "protocol/kept_bytes.h"
#include "serial/io_port.h"

namespace protocol {

// What the line and the replies have shown under this end's frames. On a line that runs at the
// set rate (a serial port, a paced cable, a remote port) no reply can come before the frame it
// answers and the reply byte itself have had time to pass: a byte that comes sooner arrived
// while the frame was still going out, as a doubled reply or noise does, and answers nothing.
// A line that vouches for its rate is judged so for block frames from the first one, until
// twice in a row what was dropped as early turns out to have been the reply (the partner asked
// again: a virtual serial port that keeps no rate). Shorter frames (a name, EOT), whose lost
// ACK would cost more than a block's, and every frame on any other line, are judged so only
// once three replies have come in time, and not again after one that came sooner (a
// pseudo-terminal straight to its partner). It also keeps a CAN that was dropped
// with such bytes: a partner that then says nothing more has cancelled and gone. Time is an
// input.
class LinePace {
  public:
    using time_point = console::Clock::time_point;

    // `doubt`, when given, is set once the line's word for its rate is given up.
    explicit LinePace(serial::LineTiming timing = serial::LineTiming::Unknown,
                      bool* doubt = nullptr)
        : rateKept_(timing != serial::LineTiming::Unknown), doubt_(doubt) {}

    // A frame of `bytes` goes out at `now`, each byte taking `byteTime` at the set rate.
    void sent(time_point now, std::size_t bytes, std::chrono::microseconds byteTime);
    // Whether a byte seen at `now` may be the reply to the frame sent last.
    bool mayAnswer(time_point now) const;
    // A byte that came too soon to answer the frame was dropped.
    void droppedEarly() { droppedEarly_ = true; }
    // A byte read off the line after the frame sent last went out, whatever it was taken for.
    void heard(std::uint8_t byte) { heard_.keep(byte); }
    // What was read since the frame sent last went out, as far as it was kept.
    std::span<const std::uint8_t> heardSinceSent() const { return heard_.bytes(); }
    // The byte `reply` seen at `now` was taken as the reply.
    void answered(time_point now, std::uint8_t reply);

    // A CAN was dropped at `now` (too early, or among other bytes); unless something is taken
    // as a reply first, the wait for a reply ends with a cancel `after` that, or `after` the
    // time the frame sent last needs to be out and answered, whichever is later (a slow line).
    void cancelDropped(time_point now, std::chrono::microseconds after);
    std::optional<time_point> partnerGoneAt() const;

  private:
    static constexpr int kRepliesToTrust = 3;
    static constexpr int kMisjudgedToDoubt = 2;
    // How long a partner, its adapter and a network may add to a reply.
    static constexpr std::chrono::milliseconds kPartnerLatency{100};

    bool rateKept_;
    time_point sentAt_{};
    std::chrono::microseconds earliest_{0};  // the shortest time a reply can take
    int pacedReplies_ = 0;
    bool block_ = false;         // the frame sent last is a block frame
    bool droppedEarly_ = false;  // since the frame sent last went out
    int misjudged_ = 0;          // frames in a row whose dropped bytes were the reply
    bool* doubt_;
    std::optional<time_point> canAt_;
    std::chrono::microseconds goneAfter_{0};
    KeptBytes heard_;
};

}  // namespace protocol
