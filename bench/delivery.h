#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class DeliveryKind {
    Identical,  // the source, completed with 00h to whole 128-byte blocks
    Prefix,     // the first whole blocks of that, and nothing else
    Different,
};

struct Delivery {
    DeliveryKind kind = DeliveryKind::Different;
    std::size_t blocksReceived = 0;
    std::size_t blocksExpected = 0;
    // Why a different copy differs, one finding a line.
    std::vector<std::string> findings;
};

// Judges a received copy against its source as the receiving end stores it: whole blocks, the
// last one completed with `fill` (00h here; 1Ah for XMODEM programs such as lrzsz).
Delivery judgeDelivery(const std::vector<std::uint8_t>& source,
                       const std::vector<std::uint8_t>& received, std::uint8_t fill = 0x00);

}  // namespace bench
