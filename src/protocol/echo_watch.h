#pragma once

#include <cstdint>
#include <span>

#include "protocol/operator.h"

namespace protocol {

// Watches what comes back under a frame that was refused. A line that sends this end's frames
// back (a loopback plug, a terminal program's local echo) buries every reply in them, and one
// that changes a byte value on the way shows the change in them. Told once.
class EchoWatch {
  public:
    explicit EchoWatch(Operator& op) : op_(op) {}

    // After `sent` was refused, with what was read since it went out; true once the frame has
    // been heard back.
    bool look(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> heard);

  private:
    Operator& op_;
    bool told_ = false;
};

}  // namespace protocol
