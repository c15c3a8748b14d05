#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "wire/byte_time.h"

namespace serial {

// COM1's 8250 register ports.
inline constexpr std::uint16_t kData = 0x3F8;  // receive buffer / transmit holding; divisor low
inline constexpr std::uint16_t kIer = 0x3F9;   // interrupt enable; divisor high
inline constexpr std::uint16_t kLcr = 0x3FB;   // line control, bit 7 DLAB
inline constexpr std::uint16_t kMcr = 0x3FC;   // modem control
inline constexpr std::uint16_t kLsr = 0x3FD;   // line status

inline constexpr std::uint8_t kLsrDataReady = 0x01;
inline constexpr std::uint8_t kLsrErrors = 0x0E;  // overrun, parity, framing
inline constexpr std::uint8_t kLsrOverrun = 0x02;
inline constexpr std::uint8_t kLsrParity = 0x04;
inline constexpr std::uint8_t kLsrFraming = 0x08;
inline constexpr std::uint8_t kLsrBreak = 0x10;
inline constexpr std::uint8_t kLsrTransmitEmpty = 0x20;
inline constexpr std::uint8_t kLsrTransmitterIdle = 0x40;
// Line control: word length 5 + bits 0-1, two stop bits, parity enable, even, stick, break,
// and DLAB, which turns the data and interrupt-enable ports into the divisor latch.
inline constexpr std::uint8_t kLcrWordLength = 0x03;
inline constexpr std::uint8_t kLcrEightBits = 0x03;
inline constexpr std::uint8_t kLcrTwoStopBits = 0x04;
inline constexpr std::uint8_t kLcrParityEnable = 0x08;
inline constexpr std::uint8_t kLcrEvenParity = 0x10;
inline constexpr std::uint8_t kLcrStickParity = 0x20;
inline constexpr std::uint8_t kLcrDlab = 0x80;
inline constexpr std::uint8_t kMcrDtr = 0x01;
inline constexpr std::uint8_t kMcrRts = 0x02;

// The 8250's 1.8432 MHz clock divided by 16: the rate of divisor 1.
inline constexpr unsigned kUartBaseRate = 115200;

// A character of the line's 8N1 format: a start bit, eight data bits, a stop bit.
inline constexpr int kBitsPerByte = wire::kBitsPerByte;

// What the line beneath a port vouches for of its timing.
enum class LineTiming {
    // Bytes may cross faster than the rate set and bunch or pause on the way (a TCP line, an
    // unpaced pseudo-terminal).
    Unknown,
    // No byte crosses faster than the rate set, but bytes may bunch or pause on the way (a
    // remote serial port known to keep the speed set).
    RateKept,
    // At the rate set, and the partner's bytes come as it wrote them, a frame's back to back (a
    // serial device, a paced line simulator).
    BackToBack,
};

// Reading and writing one I/O port, as the PC gave it.
class IoPort {
  public:
    virtual ~IoPort() = default;
    virtual std::uint8_t in(std::uint16_t port) = 0;
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
    // Takes, in one step, received bytes that are already held and came without a line error,
    // up to `into.size()`, and leaves the registers as reading the line status and the receive
    // buffer for each of them would; the count taken. A port that holds nothing so (a chip)
    // takes none, and the caller reads the registers.
    virtual std::size_t takeReceived(std::span<std::uint8_t> /*into*/) { return 0; }
    // Nothing, unless the port knows.
    virtual LineTiming timing() const { return LineTiming::Unknown; }
};

}  // namespace serial
