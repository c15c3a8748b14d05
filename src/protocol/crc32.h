#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace protocol {

// The standard CRC-32 (IEEE 802.3, reflected, as zlib and the `crc32` tool compute it), run over
// the blocks a file travelled in: what the additive check byte lets through, a comparison of the
// two ends' values shows (pure).
class Crc32 {
  public:
    void add(std::span<const std::uint8_t> bytes);
    std::uint32_t value() const { return ~state_; }

  private:
    std::uint32_t state_ = 0xFFFFFFFFu;
};

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// Eight lowercase hex digits, as the `crc32` tool prints them.
std::string crc32Text(std::uint32_t value);

}  // namespace protocol
