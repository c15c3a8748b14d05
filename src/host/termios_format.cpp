/*
 * Translates between the UART's line format and the termios settings of a serial device.
 * formatOf() reads the format out of existing settings, and rawTermios() builds settings for raw
 * bytes in a given format from a copy of existing ones. Both only compute: putting the result into
 * force is left to the caller. The small helpers come in pairs, one for each direction, and must
 * stay in step.
 */
#include "host/termios_format.h"

#include <array>
#include <utility>

namespace host {

namespace {

constexpr std::array<std::pair<speed_t, unsigned>, 31> kSpeeds{{
    {B0, 0},
    {B50, 50},
    {B75, 75},
    {B110, 110},
    {B134, 134},
    {B150, 150},
    {B200, 200},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B500000, 500000},
    {B576000, 576000},
    {B921600, 921600},
    {B1000000, 1000000},
    {B1152000, 1152000},
    {B1500000, 1500000},
    {B2000000, 2000000},
    {B2500000, 2500000},
    {B3000000, 3000000},
    {B3500000, 3500000},
    {B4000000, 4000000},
}};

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
    // The size is a field of several bits, so it is compared as a whole under its mask; testing
    // single bits would confuse the sizes.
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

tcflag_t parityFlags(Parity parity) {
    switch (parity) {
        case Parity::None:
            return 0;
        case Parity::Odd:
            return PARENB | PARODD;
        case Parity::Even:
            return PARENB;
        case Parity::Mark:
            // With CMSPAR the parity bit is constant, and PARODD selects 1 (Mark) over 0 (Space).
            // parityOf() reads the flags back the same way.
            return PARENB | CMSPAR | PARODD;
        case Parity::Space:
            return PARENB | CMSPAR;
    }
    return 0;
}

Parity parityOf(tcflag_t cflag) {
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

speed_t nearestSpeed(unsigned bitRate) {
    if (bitRate == 0) {
        return B0;
    }
    const auto distance = [bitRate](unsigned rate) {
        return rate > bitRate ? rate - bitRate : bitRate - rate;
    };
    // Starts at 50 baud, because B0 means hang up and must not be picked as a near rate. Only a
    // strictly smaller distance replaces the best, so a tie keeps the lower rate: 122 is 12 away
    // from both 110 and 134 and gives B110.
    auto best = kSpeeds[1];
    for (const auto& entry : kSpeeds) {
        if (entry.second != 0 && distance(entry.second) < distance(best.second)) {
            best = entry;
        }
    }
    return best.first;
}

unsigned rateOf(speed_t speed) {
    for (const auto& [code, rate] : kSpeeds) {
        if (code == speed) {
            return rate;
        }
    }
    // A speed that is not in the table gives 0, the same as B0.
    return 0;
}

LineFormat formatOf(const termios& settings) {
    return LineFormat{
        .bitRate = rateOf(cfgetospeed(&settings)),
        .dataBits = dataBitsOf(settings.c_cflag),
        .parity = parityOf(settings.c_cflag),
        .twoStopBits = (settings.c_cflag & CSTOPB) != 0,
    };
}

termios rawTermios(const termios& base, const LineFormat& format, bool markErrors) {
    termios raw = base;
    raw.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                     IXON | IXOFF | IXANY | IMAXBEL | IUTF8);
    if (markErrors) {
        // Bytes with a parity or framing error then arrive as FF 00 and the byte, and a real FF
        // arrives doubled, so the reader has to decode the stream.
        raw.c_iflag |= INPCK | PARMRK;
    }
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The old format must be cleared first, since the new flags are only OR-ed in and would mix
    // with it.
    raw.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    raw.c_cflag |= CREAD | CLOCAL | sizeFlag(format.dataBits) | parityFlags(format.parity) |
                   (format.twoStopBits ? CSTOPB : 0);
    // With O_NONBLOCK a read never waits; VMIN 1 makes "nothing yet" EAGAIN, so that a read
    // of 0 bytes means the line hung up.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // A rate without a speed of its own is replaced by the nearest one, with no error.
    const speed_t speed = nearestSpeed(format.bitRate);
    cfsetispeed(&raw, speed);
    cfsetospeed(&raw, speed);
    return raw;
}

}  // namespace host
