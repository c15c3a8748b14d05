#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "console/clock.h"
#include "serial/io_port.h"

namespace serial {

// How one exchange ended; the values are the status codes the receiver's tables use.
enum class FrameStatus : std::uint8_t {
    Complete = 0,
    NoReply = 1,
    LineError = 2,
    CutShort = 3,
    EndOfFile = 4,
    Cancelled = 24,  // the first byte was CAN, or the frame stopped right after one
    Unexpected = 255,
};

using ReplyBuffer = std::array<std::uint8_t, 255>;

// Sends buffer[0], then collects one frame, an EOT or a CAN into the buffer from offset 0.
// Every wait (for the transmitter, the first byte, each further byte) lasts at most `budget`;
// with a `longestPause`, a frame whose bytes stop for that long is cut short then (on a line
// whose frames come back to back, it has lost a byte).
FrameStatus exchange(IoPort& port, console::Clock& clock, std::chrono::milliseconds budget,
                     ReplyBuffer& buffer,
                     std::optional<std::chrono::microseconds> longestPause = std::nullopt);

}  // namespace serial
