#include "protocol/cancel_watch.h"

#include "protocol/control.h"
#include "protocol/line_times.h"
#include "serial/io_port.h"
#include "serial/line_quiet.h"

namespace protocol {

namespace {

constexpr std::uint8_t kBackspace = 0x08;

}  // namespace

AfterCan lookAfterCan(Station& station) {
    auto& clock = station.console.clock();
    const auto window = standAloneWindow(station);
    const auto end = clock.now() + station.pollBudget;
    while (clock.now() < end) {
        const auto next = serial::nextByteWithin(station.port, clock, window);
        if (!next) {
            return {};
        }
        if (*next != kCan && *next != kBackspace) {
            return {false, next};
        }
    }
    return {};
}

Dropped settleWatchingForCancel(Station& station) {
    auto& clock = station.console.clock();
    const auto quiet = settleQuiet(station);
    const auto end = clock.now() + station.pollBudget;
    Dropped dropped;
    const auto drop = [&dropped](std::uint8_t byte) {
        dropped.any = true;
        dropped.onlyAcks = dropped.onlyAcks && byte == kAck;
    };
    do {
        while ((station.port.in(serial::kLsr)&serial::kLsrDataReady) != 0) {
            const std::uint8_t byte = station.port.in(serial::kData);
            drop(byte);
            if (byte != kCan) {
                continue;
            }
            const AfterCan after = lookAfterCan(station);
            if (after.cancel) {
                dropped.cancel = true;
                return dropped;
            }
            drop(*after.other);
        }
    } while (!serial::staysQuiet(station.port, clock, quiet) && clock.now() < end);
    return dropped;
}

}  // namespace protocol
