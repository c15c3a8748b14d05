/*
 * Times a watch on the receiver's data-ready bit; the form that takes a byte runs the same watch
 * first and reads the data port only once that bit has shown.
 */
#include "serial/line_quiet.h"

#include "serial/io_port.h"

namespace serial {

bool staysQuiet(IoPort& port, console::Clock& clock, std::chrono::microseconds window) {
    const auto end = clock.now() + window;
    clock.wakeBy(end);
    while ((port.in(kLsr)&kLsrDataReady) == 0) {
        // The clock is checked only after an empty poll, so even a zero window looks at the line
        // once.
        if (clock.now() >= end) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint8_t> nextByteWithin(IoPort& port, console::Clock& clock,
                                           std::chrono::microseconds window) {
    if (staysQuiet(port, clock, window)) {
        return std::nullopt;
    }
    return port.in(kData);
}

}  // namespace serial
