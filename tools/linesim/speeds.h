#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

namespace linesim {

// A bit rate as termios names it. Throws HostError, naming `path`, for a rate it has no name for.
speed_t speedFor(std::uint32_t bitsPerSecond, const std::string& path);
// The bit rate of a termios speed; 0 for B0 or one it does not know.
std::uint32_t rateOf(speed_t speed);

}  // namespace linesim
