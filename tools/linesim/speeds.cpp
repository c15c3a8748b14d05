/*
 * Converts between bit rates and termios speed constants; a rate without an exact constant is
 * refused with an error, not rounded.
 */
#include "linesim/speeds.h"

#include "linesim/host_error.h"
#include "posix/termios_speeds.h"

namespace linesim {

speed_t speedFor(std::uint32_t bitsPerSecond, const std::string& path) {
    if (const auto speed = posix::exactSpeed(bitsPerSecond)) {
        return *speed;
    }
    throw HostError{path + ": no such line speed " + std::to_string(bitsPerSecond)};
}

std::uint32_t rateOf(speed_t speed) {
    return posix::rateOf(speed);
}

}  // namespace linesim
