#pragma once

#include <cstdint>

#include "serial/io_port.h"

namespace serial {

// What the UART held at start-up, written back at exit.
struct UartSnapshot {
    std::uint8_t lcr = 0;
    std::uint8_t divisorLow = 0;
    std::uint8_t divisorHigh = 0;
    std::uint8_t mcr = 0;
    std::uint8_t ier = 0;
};

UartSnapshot takeSnapshot(IoPort& port);
void restoreSnapshot(IoPort& port, const UartSnapshot& snapshot);
// Programs 8N1 at the rate, interrupts off, DTR and RTS on.
void lineSetup(IoPort& port, int bitsPerSecond);
// 115,200 / bits per second.
std::uint16_t divisorOf(int bitsPerSecond);

// Waits for the transmitter without limit, then writes one byte.
void sendDirect(IoPort& port, std::uint8_t byte);
// Drops every byte already waiting; never waits for more.
void drain(IoPort& port);

}  // namespace serial
