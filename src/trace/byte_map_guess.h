#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace trace {

// A byte value the path between the ends turns into another on the way.
struct ByteMap {
    std::uint8_t from;
    std::uint8_t to;
    bool operator==(const ByteMap&) const = default;
};

// For a block's data and the check byte that came with it, a path's mapping that explains a
// wrong check (pure): one that a program in the middle is known to make (0Ah as 0Dh, 0Dh as
// 0Ah), whose `from` never arrives, and which, undone on some of the `to` in the data (and on
// the check byte or not), makes the check right. None when the check is right or no such map fits.
std::optional<ByteMap> byteMapGuess(std::span<const std::uint8_t> data, std::uint8_t check);

// "byte 0Ah arrives as 0Dh: something on the path changes bytes (a terminal program's mapping,
// a telnet without binary mode)".
std::string byteMapWords(const ByteMap& map);

}  // namespace trace
