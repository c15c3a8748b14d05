#pragma once

#include <chrono>

#include "protocol/station.h"

namespace protocol {

// A number of byte times at the current machine's line speed, and never less than `least`.
std::chrono::microseconds byteTimes(const Station& station, long long bytes,
                                    std::chrono::microseconds least);

// How long the line must stay quiet after a byte for it to stand alone: a few byte times, and
// long enough for a USB adapter that hands on what it received every 16 ms.
std::chrono::microseconds standAloneWindow(const Station& station);

// How long the line must stay quiet for a settle to end.
std::chrono::microseconds settleQuiet(const Station& station);

// Drops what is waiting and whatever follows it closely: the rest of a damaged frame, of a
// doubled reply or of a burst of noise. Never longer than one poll budget on a line that does
// not stop.
void settle(Station& station);

}  // namespace protocol
