#pragma once

#include <chrono>
#include <cstddef>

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
    static constexpr int kBitsPerByte = 10;

    // `count` bytes written at `now` at `bitRate` (0: unpaced).
    void sent(std::size_t count, unsigned bitRate, TimePoint now) {
        if (count == 0) {
            return;
        }
        const auto wire = bitRate == 0
                              ? std::chrono::nanoseconds{0}
                              : std::chrono::nanoseconds{static_cast<long long>(count) *
                                                         kBitsPerByte * 1'000'000'000LL / bitRate};
        lastOut_ = now + wire;
    }
    // What a change of rate, or the end, waits for; in the past when nothing was sent lately.
    TimePoint goneAt() const { return lastOut_ + kPartnerAllowance; }

  private:
    TimePoint lastOut_{};
};

}  // namespace host
