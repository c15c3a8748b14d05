/*
 * Turns counts of byte times at the station's line speed into waits, each with a floor that a fast
 * line cannot undercut. The resend and linger times are sums of shorter waits, so a change to the
 * adapter hold moves them too.
 */
#include "protocol/line_times.h"

#include <algorithm>

#include "serial/io_port.h"
#include "settings/line_speeds.h"
#include "wire/byte_time.h"

namespace protocol {

namespace {

constexpr std::chrono::microseconds kAdapterHold{20'000};

}  // namespace

std::chrono::microseconds byteTimes(const Station& station, long long bytes,
                                    std::chrono::microseconds least) {
    const int bps = settings::bitsPerSecond(lineSpeedIndex(station));
    return std::max(
        least, std::chrono::duration_cast<std::chrono::microseconds>(wire::wireTime(bytes, bps)));
}

std::chrono::microseconds standAloneWindow(const Station& station) {
    return byteTimes(station, 4, kAdapterHold);
}

std::chrono::microseconds endResendAfter(const Station& station) {
    constexpr std::chrono::microseconds kClosing{250'000};
    // Where the 20 ms floor rules, this comes to 2 * 20 + 20 + 250 = 310 ms.
    return 2 * standAloneWindow(station) + byteTimes(station, 4, kAdapterHold) + kClosing;
}

std::chrono::microseconds endLinger(const Station& station) {
    // With a resend wait of 310 ms and a 20 ms window, 2 * 310 + 20 = 640 ms.
    return 2 * endResendAfter(station) + standAloneWindow(station);
}

std::optional<std::chrono::microseconds> longestPauseInFrame(const Station& station) {
    constexpr std::chrono::microseconds kLeast{50'000};
    if (station.port.timing() != serial::LineTiming::BackToBack) {
        return std::nullopt;
    }
    return byteTimes(station, 20, kLeast);
}

std::chrono::microseconds settleQuiet(const Station& station) {
    return byteTimes(station, 3, kAdapterHold);
}

}  // namespace protocol
