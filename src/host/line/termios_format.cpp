/*
 * Translates line settings between a termios and a LineFormat. formatOf reads the rate from the
 * output speed and the rest from c_cflag; rawTermios lets posix::rawTermios build the raw base,
 * then puts the format's size, parity and stop bits on it. The helpers form opposite pairs, so
 * what one writes the other reads back.
 */
#include "host/line/termios_format.h"

#include "posix/raw_termios.h"
#include "posix/termios_speeds.h"

namespace host {

namespace {

tcflag_t sizeFlag(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

int dataBitsOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
        case CS5:
            return 5;
        case CS6:
            return 6;
        case CS7:
            return 7;
        default:
            return 8;
    }
}

// CMSPAR makes the parity bit constant, and PARODD then picks its value: set for mark, clear for
// space.
tcflag_t parityFlags(Parity parity) {
    switch (parity) {
        case Parity::None:
            return 0;
        case Parity::Odd:
            return PARENB | PARODD;
        case Parity::Even:
            return PARENB;
        case Parity::Mark:
            return PARENB | CMSPAR | PARODD;
        case Parity::Space:
            return PARENB | CMSPAR;
    }
    return 0;
}

Parity parityOf(tcflag_t cflag) {
    // Without PARENB the other two parity flags have no effect, so leftovers of them still read as
    // None.
    if ((cflag & PARENB) == 0) {
        return Parity::None;
    }
    const bool odd = (cflag & PARODD) != 0;
    if ((cflag & CMSPAR) != 0) {
        return odd ? Parity::Mark : Parity::Space;
    }
    return odd ? Parity::Odd : Parity::Even;
}

}  // namespace

LineFormat formatOf(const termios& settings) {
    return LineFormat{
        .bitRate = posix::rateOf(cfgetospeed(&settings)),
        .dataBits = dataBitsOf(settings.c_cflag),
        .parity = parityOf(settings.c_cflag),
        .twoStopBits = (settings.c_cflag & CSTOPB) != 0,
    };
}

termios rawTermios(const termios& base, const LineFormat& format, bool markErrors) {
    termios raw = posix::rawTermios(base, posix::nearestSpeed(format.bitRate));
    if (markErrors) {
        raw.c_iflag |= INPCK | PARMRK;
    }
    // The size is a field, not single flags: CS7 ORed onto CS8 would stay CS8, so the field is
    // emptied first.
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    raw.c_cflag |=
        sizeFlag(format.dataBits) | parityFlags(format.parity) | (format.twoStopBits ? CSTOPB : 0);
    return raw;
}

}  // namespace host
