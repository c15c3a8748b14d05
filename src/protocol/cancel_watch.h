#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/station.h"
#include "wire/wire_format.h"

namespace protocol {

// What followed a CAN that was just read. A partner's cancel is the CAN alone, or with more CANs
// or backspaces behind it; any other byte within the quiet window makes it noise, or a byte of a
// frame.
struct AfterCan {
    bool cancel = true;
    std::optional<std::uint8_t> other;  // that other byte, already read off the line
};

// Reads what follows a CAN for as long as the line does not stay quiet for the stand-alone
// window, and at most one poll budget on a line that never stops.
AfterCan lookAfterCan(Station& station);

// How long the line must have been quiet before a CAN for it to stand apart from the bytes
// before it.
std::chrono::microseconds quietBeforeCancel(const Station& station);

// What a settle dropped.
struct Dropped {
    bool cancel = false;   // a partner's cancel was among it, and the settle stopped there
    bool any = false;      // any byte at all
    bool onlyAcks = true;  // every byte was ACK
    // When the last CAN that was no cancel was dropped (it had other bytes behind it).
    std::optional<console::Clock::time_point> canAt;
};

// The first bytes a settle dropped, as many as a frame has, for a look at what a damaged frame
// left behind.
class DroppedBytes {
  public:
    void keep(std::uint8_t byte) {
        if (size_ < bytes_.size()) {
            bytes_[size_++] = byte;
        }
    }
    void clear() { size_ = 0; }
    std::span<const std::uint8_t> bytes() const { return {bytes_.data(), size_}; }

  private:
    std::array<std::uint8_t, wire::kBlockFrameSize> bytes_{};
    std::size_t size_ = 0;
};

// Drops what is waiting and whatever follows it closely (the rest of a damaged frame, of a
// doubled reply or of a burst of noise) until the line has stayed quiet for the settle's quiet,
// never longer than one poll budget on a line that does not stop; but stops at a partner's
// cancel: a CAN that ends what came, alone or with more CANs or backspaces, and that is the first
// byte or comes after a pause. What it dropped goes to `kept`, when given.
Dropped settleWatchingForCancel(Station& station, DroppedBytes* kept = nullptr);

}  // namespace protocol
