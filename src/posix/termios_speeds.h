#pragma once

#include <termios.h>

#include <optional>

namespace posix {

// The termios speed nearest to the rate (B0 only for 0).
speed_t nearestSpeed(unsigned bitRate);
// The termios speed of exactly this rate, if there is one (none for 0).
std::optional<speed_t> exactSpeed(unsigned bitRate);
// The rate of a termios speed; 0 for one not in the table.
unsigned rateOf(speed_t speed);

}  // namespace posix
