#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The bytes of the line, the one definition that the frame reader, the protocol and the wire
// trace's naming of frames share.
namespace wire {

// Control characters.
inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCan = 0x18;
inline constexpr std::uint8_t kNameMark = 0x24;      // "$"
inline constexpr std::uint8_t kEndBatchMark = 0x25;  // "%"

// Block frame: SOH, number, 255 - number, 128 data bytes, their check byte, 15h.
inline constexpr std::size_t kBlockFrameSize = 133;
inline constexpr std::size_t kBlockNumberAt = 1;
inline constexpr std::size_t kBlockComplementAt = 2;
inline constexpr std::size_t kBlockDataAt = 3;
inline constexpr std::size_t kBlockDataSize = 128;
inline constexpr std::size_t kBlockCheckAt = 131;
inline constexpr std::size_t kBlockTrailerAt = 132;

// Name frame: STX, "$", 8 + 3 name bytes, their check byte, 04h.
inline constexpr std::size_t kNameFrameSize = 15;
inline constexpr std::size_t kNameBytesAt = 2;
inline constexpr std::size_t kNameBytesSize = 11;
inline constexpr std::size_t kNameCheckAt = 13;
inline constexpr std::size_t kNameEndAt = 14;

// End-of-batch frame: STX, "%", 04h.
inline constexpr std::size_t kEndBatchFrameSize = 3;

// The check byte of a frame: the sum of the bytes it covers, modulo 256.
inline std::uint8_t checkByte(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum = (sum + byte) & 0xFFU;
    }
    return static_cast<std::uint8_t>(sum);
}

}  // namespace wire
