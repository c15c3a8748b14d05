#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace trace {

// What a burst of bytes holds, in words (pure): each block frame with its number and whether
// its complement, check byte (with the one expected when not) and trailer are right, and a
// path's byte map that explains a wrong check, in words; a name
// frame with its name; the end of a batch; EOT and the replies (ACK, NAK, CAN); a block frame
// cut short. Bytes that make no frame are not named (the hex shows them). Empty when nothing
// in the burst is named.
std::string frameNames(std::span<const std::uint8_t> burst);

}  // namespace trace
