#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/clock.h"
#include "serial/io_port.h"

namespace serial {

// Watches the line status for `window` without reading any byte: true when nothing arrived.
bool staysQuiet(IoPort& port, console::Clock& clock, std::chrono::microseconds window);

// The next byte if one arrives within `window`, read off the line; nothing otherwise.
std::optional<std::uint8_t> nextByteWithin(IoPort& port, console::Clock& clock,
                                           std::chrono::microseconds window);

}  // namespace serial
