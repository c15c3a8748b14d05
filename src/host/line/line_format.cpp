/*
 * Translates between an 8250's divisor and LCR and a LineFormat, in both directions and without
 * state. Integer division makes the rate approximate, so a rate turned into a divisor and back can
 * differ from the one given.
 */
#include "host/line/line_format.h"

#include <algorithm>

#include "serial/io_port.h"

namespace host {

namespace {

using serial::kLcrEvenParity;
using serial::kLcrParityEnable;
using serial::kLcrStickParity;
using serial::kLcrTwoStopBits;
using serial::kLcrWordLength;
using serial::kUartBaseRate;

Parity parityOf(std::uint8_t lcr) {
    if ((lcr & kLcrParityEnable) == 0) {
        return Parity::None;
    }
    const bool even = (lcr & kLcrEvenParity) != 0;
    if ((lcr & kLcrStickParity) != 0) {
        // Stick parity sends the inverse of the even-parity bit as a constant.
        return even ? Parity::Space : Parity::Mark;
    }
    return even ? Parity::Even : Parity::Odd;
}

// The inverse of parityOf(): Space carries the even bit and Mark does not.
std::uint8_t parityBits(Parity parity) {
    switch (parity) {
        case Parity::None:
            return 0;
        case Parity::Odd:
            return kLcrParityEnable;
        case Parity::Even:
            return kLcrParityEnable | kLcrEvenParity;
        case Parity::Mark:
            return kLcrParityEnable | kLcrStickParity;
        case Parity::Space:
            return kLcrParityEnable | kLcrStickParity | kLcrEvenParity;
    }
    return 0;
}

}  // namespace

LineFormat formatOfRegisters(std::uint8_t lcr, std::uint16_t divisor) {
    // Widened to unsigned because 65,536 does not fit in 16 bits; this also keeps the division
    // below from dividing by 0.
    const unsigned effective = divisor == 0 ? 65536u : divisor;
    return LineFormat{
        .bitRate = std::max(1u, kUartBaseRate / effective),
        .dataBits = 5 + (lcr & kLcrWordLength),
        .parity = parityOf(lcr),
        .twoStopBits = (lcr & kLcrTwoStopBits) != 0,
    };
}

std::uint8_t lcrOf(const LineFormat& format) {
    // Word lengths 5 to 8 are coded as 0 to 3; clamping first keeps an odd value such as 9 from
    // spilling into the neighbouring bits.
    const int word = std::clamp(format.dataBits, 5, 8) - 5;
    return static_cast<std::uint8_t>(word | (format.twoStopBits ? kLcrTwoStopBits : 0) |
                                     parityBits(format.parity));
}

std::uint16_t divisorForRate(unsigned bitRate) {
    if (bitRate == 0) {
        return 0;
    }
    // Adding half the rate rounds to the nearest divisor: with a base rate of 115,200, a rate of
    // 45,000 gives 137,700 / 45,000 = 3, where plain division would give 2. A rate more than twice
    // the base gives 0, which the clamp raises to 1.
    const unsigned divisor = (kUartBaseRate + bitRate / 2) / bitRate;
    return static_cast<std::uint16_t>(std::clamp(divisor, 1u, 65535u));
}

}  // namespace host
