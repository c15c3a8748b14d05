#pragma once

#include <termios.h>

#include "host/line/line_format.h"

namespace host {

LineFormat formatOf(const termios& settings);
// `base` made a raw line in the given format: no flow control, modem status ignored, for a
// descriptor opened O_NONBLOCK. With `markErrors` the driver marks bytes received with a parity or
// framing error, and a break, as FFh 00h X (a real FFh comes as FFh FFh).
termios rawTermios(const termios& base, const LineFormat& format, bool markErrors);

}  // namespace host
