#pragma once

#include <chrono>
#include <cstdint>

// How long characters take on the wire, for the program and the line simulator alike (pure).
namespace wire {

// A character of the line's 8N1 format: a start bit, eight data bits, a stop bit.
inline constexpr int kBitsPerByte = 10;

enum class Rounding { Down, Up };

// The time `bytes` characters take at `bitRate` bit/s: rounded down, or up where a byte must not
// count as there before its stop bit has ended; none on an unpaced line (rate 0).
constexpr std::chrono::nanoseconds wireTime(std::int64_t bytes, std::int64_t bitRate,
                                            Rounding rounding = Rounding::Down) {
    if (bitRate <= 0) {
        return std::chrono::nanoseconds{0};
    }
    const std::int64_t bitNs = bytes * kBitsPerByte * 1'000'000'000;
    return std::chrono::nanoseconds{rounding == Rounding::Up ? (bitNs + bitRate - 1) / bitRate
                                                             : bitNs / bitRate};
}

// One character's time in seconds, as the wire trace gives it; 0 on an unpaced line.
constexpr double byteSeconds(std::int64_t bitRate) {
    return bitRate <= 0 ? 0.0 : kBitsPerByte / static_cast<double>(bitRate);
}

}  // namespace wire
