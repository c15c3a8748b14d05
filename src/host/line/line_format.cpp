#include "host/line/line_format.h"

#include <algorithm>

namespace host {

namespace {

constexpr std::uint8_t kWordLength = 0x03;
constexpr std::uint8_t kTwoStopBits = 0x04;
constexpr std::uint8_t kParityEnable = 0x08;
constexpr std::uint8_t kEvenParity = 0x10;
constexpr std::uint8_t kStickParity = 0x20;

Parity parityOf(std::uint8_t lcr) {
    if ((lcr & kParityEnable) == 0) {
        return Parity::None;
    }
    const bool even = (lcr & kEvenParity) != 0;
    if ((lcr & kStickParity) != 0) {
        // Stick parity sends the inverse of the even-parity bit as a constant.
        return even ? Parity::Space : Parity::Mark;
    }
    return even ? Parity::Even : Parity::Odd;
}

std::uint8_t parityBits(Parity parity) {
    switch (parity) {
        case Parity::None:
            return 0;
        case Parity::Odd:
            return kParityEnable;
        case Parity::Even:
            return kParityEnable | kEvenParity;
        case Parity::Mark:
            return kParityEnable | kStickParity;
        case Parity::Space:
            return kParityEnable | kStickParity | kEvenParity;
    }
    return 0;
}

}  // namespace

LineFormat formatOfRegisters(std::uint8_t lcr, std::uint16_t divisor) {
    const unsigned effective = divisor == 0 ? 65536u : divisor;
    return LineFormat{
        .bitRate = std::max(1u, kUartBaseRate / effective),
        .dataBits = 5 + (lcr & kWordLength),
        .parity = parityOf(lcr),
        .twoStopBits = (lcr & kTwoStopBits) != 0,
    };
}

std::uint8_t lcrOf(const LineFormat& format) {
    const int word = std::clamp(format.dataBits, 5, 8) - 5;
    return static_cast<std::uint8_t>(word | (format.twoStopBits ? kTwoStopBits : 0) |
                                     parityBits(format.parity));
}

std::uint16_t divisorForRate(unsigned bitRate) {
    if (bitRate == 0) {
        return 0;
    }
    const unsigned divisor = (kUartBaseRate + bitRate / 2) / bitRate;
    return static_cast<std::uint16_t>(std::clamp(divisor, 1u, 65535u));
}

}  // namespace host
