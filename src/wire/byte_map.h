#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace wire {

// A change that a program on the path makes to one byte value every time it passes: `from`
// arrives as the `toSize` bytes of `to`, one for one or with a byte added.
struct ByteMap {
    std::uint8_t from = 0;
    std::array<std::uint8_t, 2> to{};
    std::size_t toSize = 1;
    bool operator==(const ByteMap&) const = default;
};

// The maps seen on real paths: LF as CR and CR as LF (a terminal program's mapping), LF as
// CR LF (a text-mode copy), CR as CR NUL and FFh doubled (a telnet without binary mode).
std::span<const ByteMap> knownByteMaps();

// For a frame that arrived damaged, its bytes from the lead byte (SOH or STX) on, with what
// came right behind it: a known map whose undoing makes it a whole frame with every part right
// (pure). None when the frame is right as it arrived, or when no map explains it. A one-for-one
// map must leave no `from` at all in the frame; which of its `to` were sent as they are is
// left open where the check cannot tell.
std::optional<ByteMap> byteMapGuess(std::span<const std::uint8_t> arrived);

// How a path sent a frame back: as it was, or with a known map's change.
struct Echo {
    std::optional<ByteMap> change;
    bool operator==(const Echo&) const = default;
};

// Whether `heard` holds the whole frame `sent`, somewhere, as it was or as a known map makes it
// (pure).
std::optional<Echo> echoOf(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> heard);

// The first byte value in `frame` that a known map changes (pure).
std::optional<std::uint8_t> mappableByte(std::span<const std::uint8_t> frame);

// A byte value as the texts write it: "0Ah".
std::string hexByte(std::uint8_t byte);

// "byte 0Ah arrives as 0Dh: something on the path changes bytes (a terminal program's mapping,
// a telnet without binary mode)".
std::string byteMapWords(const ByteMap& map);
// The same within a screen row: "Byte 0Ah arrives as 0Dh - something on the path changes
// bytes".
std::string byteMapNotice(const ByteMap& map);

// The causes a changed byte has, in words: "(a terminal program's mapping, a telnet without
// binary mode)".
inline constexpr const char* kByteMapCauses =
    "(a terminal program's mapping, a telnet without binary mode)";

}  // namespace wire
