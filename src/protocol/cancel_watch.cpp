#include "protocol/cancel_watch.h"

#include "protocol/control.h"
#include "protocol/line_times.h"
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

}  // namespace protocol
