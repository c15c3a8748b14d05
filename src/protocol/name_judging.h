#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "protocol/frames.h"

namespace protocol {

enum class NameVerdict { Name, EndOfBatch, Damaged };

// Judges the complete frames that begin with STX in a batch's wait for a name. A name frame
// counts when its check byte and last byte are right, or when the very same 15 bytes come twice
// in a row, for a partner that forms its check byte in a way of its own. An end-of-batch frame
// counts only with its 04h: a name frame whose "$" was hit reads as one up to its third byte.
class NameFrameJudge {
  public:
    // `frame` holds at least a name frame's bytes; those past an end-of-batch frame's three are
    // not looked at.
    NameVerdict judge(std::span<const std::uint8_t> frame);

  private:
    std::optional<NameFrame> refused_;
};

}  // namespace protocol
