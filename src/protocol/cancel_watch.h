#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "protocol/kept_bytes.h"
#include "protocol/station.h"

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

// Drops what is waiting and whatever follows it closely (the rest of a damaged frame, of a
// doubled reply or of a burst of noise) until the line has stayed quiet for the settle's quiet,
// never longer than one poll budget on a line that does not stop; but stops at a partner's
// cancel: a CAN that ends what came, alone or with more CANs or backspaces, and that is the first
// byte or comes after a pause. What it dropped goes to `kept`, when given.
Dropped settleWatchingForCancel(Station& station, KeptBytes* kept = nullptr);

}  // namespace protocol
