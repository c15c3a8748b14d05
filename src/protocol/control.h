#pragma once

#include <cstdint>

namespace protocol {

// Control characters on the line.
inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCan = 0x18;
inline constexpr std::uint8_t kNameMark = 0x24;      // "$"
inline constexpr std::uint8_t kEndBatchMark = 0x25;  // "%"

}  // namespace protocol
