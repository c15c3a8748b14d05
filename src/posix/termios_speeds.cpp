/*
 * Translates between bit rates and termios speed codes by scanning one table, in which B0 stands
 * for rate 0. The codes need not equal the rates, so neither may be used in place of the other.
 */
#include "posix/termios_speeds.h"

#include <array>
#include <utility>

namespace posix {

namespace {

// The host's termios speeds, for the program's host layer and the line simulator alike.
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

}  // namespace

speed_t nearestSpeed(unsigned bitRate) {
    if (bitRate == 0) {
        return B0;
    }
    const auto distance = [bitRate](unsigned rate) {
        // Subtracts the smaller from the larger, as an unsigned difference would wrap below zero.
        return rate > bitRate ? rate - bitRate : bitRate - rate;
    };
    // Starts at B50, past B0, so a low rate such as 1 gives B50 and never the hang-up speed.
    auto best = kSpeeds[1];
    for (const auto& entry : kSpeeds) {
        // On a tie the earlier, slower entry stays: 122 is 12 from both 110 and 134 and gives
        // B110.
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
    // B0 gives 0 as well, so 0 alone does not tell an unknown code.
    return 0;
}

std::optional<speed_t> exactSpeed(unsigned bitRate) {
    for (const auto& [code, rate] : kSpeeds) {
        if (rate != 0 && rate == bitRate) {
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace posix
