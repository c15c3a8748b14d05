#pragma once

#include <chrono>

#include "console/clock.h"
#include "serial/io_port.h"

namespace serial {

// Watches the line status for `window` without reading any byte: true when nothing arrived.
bool staysQuiet(IoPort& port, console::Clock& clock, std::chrono::microseconds window);

}  // namespace serial
