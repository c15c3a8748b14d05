#include "serial/uart.h"

#include <algorithm>
#include <array>

namespace serial {

namespace {

// 115,200 / bits per second for line-speed indexes 1..10 (the fraction dropped at 110).
constexpr std::array<std::uint16_t, 10> kDivisors{2304, 1536, 1047, 768, 384, 192, 96, 48, 24, 12};

std::uint8_t lowByte(std::uint16_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t highByte(std::uint16_t value) {
    return static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

UartSnapshot takeSnapshot(IoPort& port) {
    UartSnapshot snapshot;
    snapshot.lcr = port.in(kLcr);
    port.out(kLcr, static_cast<std::uint8_t>(port.in(kLcr) | kLcrDlab));
    snapshot.divisorLow = port.in(kData);
    snapshot.divisorHigh = port.in(kIer);
    port.out(kLcr, static_cast<std::uint8_t>(port.in(kLcr) & ~kLcrDlab));
    snapshot.mcr = port.in(kMcr);
    snapshot.ier = port.in(kIer);
    return snapshot;
}

void restoreSnapshot(IoPort& port, const UartSnapshot& snapshot) {
    port.out(kLcr, static_cast<std::uint8_t>(snapshot.lcr | kLcrDlab));
    port.out(kData, snapshot.divisorLow);
    port.out(kIer, snapshot.divisorHigh);
    port.out(kLcr, static_cast<std::uint8_t>(snapshot.lcr & ~kLcrDlab));
    port.out(kMcr, snapshot.mcr);
    port.out(kIer, snapshot.ier);
}

void lineSetup(IoPort& port, int speedIndex) {
    const std::uint16_t divisor = divisorOf(speedIndex);
    port.out(kLcr, 0x83);
    port.out(kData, lowByte(divisor));
    port.out(kIer, highByte(divisor));
    port.out(kLcr, 0x03);
    port.out(kIer, 0x00);
    port.out(kMcr, 0x03);
}

std::uint16_t divisorOf(int speedIndex) {
    // A setting always lies within 1..10; keep a stray index on the table all the same.
    const int index = std::clamp(speedIndex, 1, static_cast<int>(kDivisors.size()));
    return kDivisors[static_cast<std::size_t>(index - 1)];
}

void sendDirect(IoPort& port, std::uint8_t byte) {
    while ((port.in(kLsr)&kLsrTransmitEmpty) == 0) {
    }
    port.out(kData, byte);
}

void drain(IoPort& port) {
    while ((port.in(kLsr)&kLsrDataReady) != 0) {
        port.in(kData);
    }
}

}  // namespace serial
