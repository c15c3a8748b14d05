#include "protocol/line_times.h"

#include <algorithm>

#include "serial/io_port.h"
#include "serial/line_quiet.h"
#include "settings/line_speeds.h"

namespace protocol {

namespace {

constexpr std::chrono::microseconds kAdapterHold{20'000};

}  // namespace

std::chrono::microseconds byteTimes(const Station& station, long long bytes,
                                    std::chrono::microseconds least) {
    const int bps = settings::bitsPerSecond(lineSpeedIndex(station));
    return std::max(least,
                    std::chrono::microseconds{bytes * serial::kBitsPerByte * 1'000'000 / bps});
}

std::chrono::microseconds standAloneWindow(const Station& station) {
    return byteTimes(station, 4, kAdapterHold);
}

void settle(Station& station) {
    serial::purge(station.port, station.console.clock(), byteTimes(station, 3, kAdapterHold),
                  station.pollBudget);
}

}  // namespace protocol
