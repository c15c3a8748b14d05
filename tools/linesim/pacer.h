#pragma once

#include <cstdint>

#include "linesim/line_types.h"
#include "serial/io_port.h"

namespace linesim {

// The schedule of one direction of the line: a byte takes 10 bit times on the wire (start bit,
// 8 data bits, stop bit), bytes follow each other back to back, and each one arrives at the far
// end when its stop bit has ended, plus the one-way latency. At 0 bit/s the line is unpaced and
// a byte arrives after the latency alone.
class Pacer {
  public:
    Pacer(std::uint32_t bitsPerSecond, Time latency);

    // Puts one byte on the wire at `now` (or as soon as the bytes before it have gone) and gives
    // the time it arrives.
    Time schedule(Time now);
    // When the wire is free for the next byte.
    Time freeAt() const { return runEnd_; }
    // A new rate for the bytes put on from now on; those already on keep their times.
    void setRate(std::uint32_t bitsPerSecond);
    std::uint32_t rate() const { return bitsPerSecond_; }

  private:
    std::uint32_t bitsPerSecond_;
    Time latency_;
    // Bytes sent back to back since the line was last idle; counted from the run's start so
    // that the fractional byte times (1041666.7 ns at 9600) do not add up rounding errors.
    Time runStart_{0};
    std::int64_t runBytes_ = 0;
    Time runEnd_{0};
};

}  // namespace linesim
