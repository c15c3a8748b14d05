#pragma once

#include <cstdint>

namespace host {

enum class Parity { None, Odd, Even, Mark, Space };

// A serial line's rate and character format, as an 8250's divisor and LCR give them.
struct LineFormat {
    unsigned bitRate = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    bool twoStopBits = false;

    bool operator==(const LineFormat&) const = default;
};

// Divisor 0 counts as 65,536, as on the chip.
LineFormat formatOfRegisters(std::uint8_t lcr, std::uint16_t divisor);
// The LCR that gives the format, DLAB and break clear.
std::uint8_t lcrOf(const LineFormat& format);
// The nearest divisor, within 1..65,535 (0 for a rate of 0).
std::uint16_t divisorForRate(unsigned bitRate);

}  // namespace host
