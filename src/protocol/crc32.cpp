/*
 * Computes the CRC a byte at a time from a table built at compile time. The state carries over
 * between calls of add, so a file fed in blocks gives the same value as one pass over the whole.
 */
#include "protocol/crc32.h"

#include <array>
#include <cstdio>

namespace protocol {

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < table.size(); ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            // For n = 0x80, seven shifts bring the bit down to 1 and the eighth step leaves the
            // polynomial itself, so kTable[0x80] is 0xEDB88320.
            c = (c & 1u) != 0 ? kReflectedPolynomial ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

}  // namespace

void Crc32::add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        state_ = kTable[(state_ ^ byte) & 0xFFu] ^ (state_ >> 8);
    }
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    Crc32 crc;
    crc.add(bytes);
    return crc.value();
}

std::string crc32Text(std::uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

}  // namespace protocol
