#include "protocol/sender_waits.h"

#include "protocol/control.h"
#include "protocol/line_times.h"
#include "serial/io_port.h"
#include "serial/status_wait.h"
#include "serial/uart.h"

namespace protocol {

NakWait waitForNak(Station& station) {
    for (;;) {
        const std::uint8_t status = station.port.in(serial::kLsr);
        if (station.console.escapePressed()) {
            return NakWait::Escape;
        }
        if ((status & serial::kLsrDataReady) == 0) {
            continue;
        }
        const std::uint8_t byte = station.port.in(serial::kData);
        if (byte == kCan) {
            return NakWait::Cancel;
        }
        if (byte == kNak) {
            return NakWait::Nak;
        }
    }
}

std::optional<std::uint8_t> waitForReply(Station& station, LinePace& pace) {
    // A reply that is on its way is taken before the clock is ever read; the silence is counted
    // from the first empty poll.
    auto& clock = station.console.clock();
    std::optional<console::Clock::time_point> start;
    const auto escaped = [&station] { return station.console.escapePressed(); };
    for (;;) {
        if (!serial::pollStatus(station.port, clock, serial::kLsrDataReady, start,
                                station.silentReplyEscape, escaped)) {
            return std::nullopt;
        }
        const std::uint8_t byte = station.port.in(serial::kData);
        const auto seen = clock.now();
        if (pace.mayAnswer(seen)) {
            pace.answered(seen);
            return byte;
        }
    }
}

void sendBytes(Station& station, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        serial::sendDirect(station.port, byte);
    }
}

void sendFrame(Station& station, std::span<const std::uint8_t> frame, LinePace& pace) {
    serial::drain(station.port);
    sendBytes(station, frame);
    pace.sent(station.console.clock().now(), frame.size(),
              byteTimes(station, 1, std::chrono::microseconds{0}));
}

}  // namespace protocol
