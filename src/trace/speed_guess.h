#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trace {

// A reply the partner may have sent at another speed, and that speed.
struct SpeedGuess {
    std::uint8_t reply;  // NAK or ACK
    std::uint32_t rate;  // bit/s
    bool operator==(const SpeedGuess&) const = default;
};

// One reply read at a speed far from its own makes at most this many bytes.
inline constexpr std::size_t kLongestMisreadReply = 4;

// Which NAK or ACK, sent at which of the other line speeds, a receiver at `ownRate` reads as
// `seen` for its first byte (pure): the patterns a speed mismatch makes. Empty when `seen` is a
// reply itself, when `ownRate` is no line speed, or when no other speed explains it.
std::vector<SpeedGuess> guessSpeeds(std::uint8_t seen, std::uint32_t ownRate);

// The guesses in words, "a NAK sent at 9600 bit/s read at 2400? the partner likely uses 9600
// bit/s" (a range of speeds when more than three fit); empty when there are none.
std::string speedGuessWords(std::uint8_t seen, std::uint32_t ownRate);

}  // namespace trace
