#pragma once

#include <termios.h>

namespace posix {

// `base` made a raw 8N1 line at `speed`: no echo, no translation, no flow control, modem status
// ignored; a read of a descriptor opened O_NONBLOCK never waits, and with VMIN 1 "nothing yet"
// is EAGAIN, so that a read of 0 bytes means the line hung up. Flags that no raw line cares
// about are kept as found.
termios rawTermios(const termios& base, speed_t speed);

}  // namespace posix
