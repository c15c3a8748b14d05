#include "linesim/speeds.h"

#include <utility>
#include <vector>

#include "linesim/host_error.h"

namespace linesim {

namespace {

const std::vector<std::pair<std::uint32_t, speed_t>>& speeds() {
    static const std::vector<std::pair<std::uint32_t, speed_t>> table = {
        {50, B50},         {75, B75},     {110, B110},   {134, B134},     {150, B150},
        {200, B200},       {300, B300},   {600, B600},   {1200, B1200},   {1800, B1800},
        {2400, B2400},     {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
#ifdef B57600
        {57600, B57600},
#endif
#ifdef B115200
        {115200, B115200},
#endif
#ifdef B230400
        {230400, B230400},
#endif
    };
    return table;
}

}  // namespace

speed_t speedFor(std::uint32_t bitsPerSecond, const std::string& path) {
    for (const auto& [rate, speed] : speeds()) {
        if (rate == bitsPerSecond) {
            return speed;
        }
    }
    throw HostError{path + ": no such line speed " + std::to_string(bitsPerSecond)};
}

std::uint32_t rateOf(speed_t speed) {
    for (const auto& [rate, known] : speeds()) {
        if (known == speed) {
            return rate;
        }
    }
    return 0;
}

}  // namespace linesim
