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

std::chrono::microseconds quietBeforeCancel(const Station& station) {
    return byteTimes(station, 2, std::chrono::microseconds{1000});
}

Dropped settleWatchingForCancel(Station& station, KeptBytes* kept) {
    auto& clock = station.console.clock();
    const auto quiet = settleQuiet(station);
    const auto apart = quietBeforeCancel(station);
    const auto end = clock.now() + station.pollBudget;
    // The first byte follows what was judged, as a sender's CAN may come right behind its
    // frame; after it, a cancel comes after a pause.
    auto lastByteAt = clock.now() - apart;
    Dropped dropped;
    const auto drop = [&dropped, kept](std::uint8_t byte) {
        if (kept != nullptr) {
            kept->keep(byte);
        }
        dropped.any = true;
        dropped.onlyAcks = dropped.onlyAcks && byte == kAck;
    };
    do {
        while ((station.port.in(serial::kLsr)&serial::kLsrDataReady) != 0) {
            const std::uint8_t byte = station.port.in(serial::kData);
            const auto now = clock.now();
            const bool alone = now - lastByteAt >= apart;
            lastByteAt = now;
            drop(byte);
            if (byte == kCan) {
                dropped.canAt = now;
            }
            // The last byte of a burst of noise or of a damaged frame may be 18h too; a
            // partner's cancel comes after a pause.
            if (byte != kCan || !alone) {
                continue;
            }
            const AfterCan after = lookAfterCan(station);
            if (after.cancel) {
                dropped.cancel = true;
                return dropped;
            }
            drop(*after.other);
            lastByteAt = clock.now();
        }
    } while (!serial::staysQuiet(station.port, clock, quiet) && clock.now() < end);
    return dropped;
}

}  // namespace protocol
