#pragma once

#include <chrono>
#include <optional>

#include "protocol/station.h"

namespace protocol {

// A number of byte times at the current machine's line speed, and never less than `least`.
std::chrono::microseconds byteTimes(const Station& station, long long bytes,
                                    std::chrono::microseconds least);

// How long the line must stay quiet after a byte for it to stand alone: a few byte times, and
// long enough for a USB adapter that hands on what it received every 16 ms.
std::chrono::microseconds standAloneWindow(const Station& station);

// How long a sender waits in silence before it sends the frame that ends a file or a batch
// again: the partner's look for quiet after it, its closing of the file, and room to spare.
std::chrono::microseconds endResendAfter(const Station& station);

// How long a receiving end stays after the ACK that ends a transfer to answer that frame sent
// again: the line quiet for two of the sender's waits.
std::chrono::microseconds endLinger(const Station& station);

// On a line whose frames come back to back, how long a frame's bytes may stop before one is
// taken for lost: clearly longer than its bytes need, and longer than a USB adapter holds what
// it received. Nothing on any other line: there a frame's bytes keep the whole poll budget.
std::optional<std::chrono::microseconds> longestPauseInFrame(const Station& station);

// How long the line must stay quiet for a settle (the drop of what a damaged frame, a doubled
// reply or a burst of noise left) to end.
std::chrono::microseconds settleQuiet(const Station& station);

}  // namespace protocol
