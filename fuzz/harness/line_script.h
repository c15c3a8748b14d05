#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fuzzing {

// What the partner does on the line, one step at a time.
struct LineEvent {
    enum class Kind {
        Byte,              // one byte arrives, with `lineStatus` bits shown alongside it
        Silence,           // nothing more comes until this end sends its next byte
        TransmitterStall,  // this end's transmitter stays busy through its next send wait
        Join,              // the partner sends what follows in the same turn as what went before
    };
    Kind kind = Kind::Byte;
    std::uint8_t value = 0;
    std::uint8_t lineStatus = 0;  // overrun, parity, framing, break bits of the line status
};

// The escape that marks a step other than a plain byte: FEh 00h is the byte FEh itself, FEh
// 01h a silence, FEh 02h a transmitter stall, FEh 03h a join, and FEh with any other value
// puts its overrun, parity, framing and break bits (02h..10h) on the byte that follows.
inline constexpr std::uint8_t kLineEscape = 0xFE;

std::vector<LineEvent> parseLineScript(std::span<const std::uint8_t> bytes);

// The bytes of the events, in order: what the partner put on the line.
std::vector<std::uint8_t> bytesOf(const std::vector<LineEvent>& events);

}  // namespace fuzzing
