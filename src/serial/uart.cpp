/*
 * Programs the UART through its register ports and moves single bytes by polling the line status.
 * The divisor shares its two ports with the data and interrupt-enable registers, so each routine
 * that touches it turns DLAB on first and off again before using those ports for anything else.
 */
#include "serial/uart.h"

#include <algorithm>

namespace serial {

namespace {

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
    // The line control value is kept before DLAB goes on, so the snapshot holds the setting as it
    // was found.
    port.out(kLcr, static_cast<std::uint8_t>(port.in(kLcr) | kLcrDlab));
    snapshot.divisorLow = port.in(kData);
    snapshot.divisorHigh = port.in(kIer);
    port.out(kLcr, static_cast<std::uint8_t>(port.in(kLcr) & ~kLcrDlab));
    snapshot.mcr = port.in(kMcr);
    // Read after DLAB is off; with it on, this port would give the divisor's high byte.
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

void lineSetup(IoPort& port, int bitsPerSecond) {
    const std::uint16_t divisor = divisorOf(bitsPerSecond);
    port.out(kLcr, kLcrDlab | kLcrEightBits);
    port.out(kData, lowByte(divisor));
    port.out(kIer, highByte(divisor));
    port.out(kLcr, kLcrEightBits);
    port.out(kIer, 0x00);
    port.out(kMcr, kMcrDtr | kMcrRts);
}

// The fraction is dropped, as at 110 bit/s (1047); the latch holds 16 bits.
std::uint16_t divisorOf(int bitsPerSecond) {
    // A rate of 0 or less counts as 1, which avoids dividing by zero. Its 115200 is then held to
    // 65535; the cast alone would wrap it to 49664.
    const unsigned divisor = kUartBaseRate / static_cast<unsigned>(std::max(bitsPerSecond, 1));
    return static_cast<std::uint16_t>(std::min(divisor, 65535u));
}

void sendDirect(IoPort& port, std::uint8_t byte) {
    while ((port.in(kLsr)&kLsrTransmitEmpty) == 0) {
    }
    port.out(kData, byte);
}

void drain(IoPort& port) {
    while ((port.in(kLsr)&kLsrDataReady) != 0) {
        // Reading the receive buffer clears data ready, which is what lets the loop end.
        port.in(kData);
    }
}

}  // namespace serial
