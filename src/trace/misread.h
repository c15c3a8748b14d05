#pragma once

#include <cstdint>
#include <vector>

namespace trace {

// What a receiver at `receiveRate` makes of one 8N1 character sent at `sendRate` (pure). The
// receiver waits for a start bit's falling edge, samples each of its own ten bit times in the
// middle, and after its stop bit hunts for the next edge; the line is idle (mark) before and
// after the character, so a slow receiver reads ones past its end and a fast one may find a
// second start bit inside it. At equal rates the byte comes through as it was sent.
std::vector<std::uint8_t> misread(std::uint8_t byte, std::uint32_t sendRate,
                                  std::uint32_t receiveRate);

}  // namespace trace
