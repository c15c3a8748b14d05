#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "wire/byte_time.h"

namespace host {

// When the bytes last written to a line have crossed it at the rate they were written at, so
// that the rate is changed, or the line let go, only after them. A real port's driver knows
// (tcdrain); a pseudo-terminal's drain returns at once and its partner takes the bytes in its
// own time, so the line also waits the last write's time on the wire and a little for the
// partner (pure). Only the last write counts: a partner that is not paced (a simulator at full
// speed) has long taken what came before, and the nominal rate would make the wait absurd.
class LineDrain {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // How long a partner on a pseudo-terminal may take to read what has reached it.
    static constexpr std::chrono::milliseconds kPartnerAllowance{50};
    // The most a write is waited for: a reply byte at the slowest rate, or a frame at 1200 bit/s
    // and up; what a signal cut off in the middle of a longer frame is lost to the partner anyway.
    static constexpr std::chrono::seconds kLongestWait{1};

    // `count` bytes written at `now` at `bitRate` (0: unpaced).
    void sent(std::size_t count, unsigned bitRate, TimePoint now) {
        if (count == 0) {
            return;
        }
        const auto onWire = wire::wireTime(static_cast<std::int64_t>(count), bitRate);
        lastOut_ = now + std::min<std::chrono::nanoseconds>(onWire, kLongestWait);
    }
    // What a change of rate, or the end, waits for; in the past when nothing was sent lately.
    TimePoint goneAt() const { return lastOut_ + kPartnerAllowance; }

  private:
    TimePoint lastOut_{};
};

}  // namespace host
