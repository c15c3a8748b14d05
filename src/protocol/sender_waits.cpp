#include "protocol/sender_waits.h"

#include <algorithm>

#include "protocol/cancel_watch.h"
#include "protocol/control.h"
#include "protocol/line_times.h"
#include "serial/io_port.h"
#include "serial/status_wait.h"
#include "serial/uart.h"

namespace protocol {

NakWait waitForNak(Station& station, std::optional<console::Clock::time_point> until) {
    for (;;) {
        const std::uint8_t status = station.port.in(serial::kLsr);
        if (station.op.cancelRequested()) {
            return NakWait::Escape;
        }
        // Tested on each pass, before the byte is read, so a stream of other bytes cannot hold the
        // wait past its limit.
        if (until && station.console.clock().now() >= *until) {
            return NakWait::Silent;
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

bool dropWaiting(Station& station, LinePace* pace) {
    while ((station.port.in(serial::kLsr)&serial::kLsrDataReady) != 0) {
        if (station.port.in(serial::kData) != kCan) {
            continue;
        }
        if (lookAfterCan(station).cancel) {
            return true;
        }
        if (pace != nullptr) {
            pace->cancelDropped(station.console.clock().now(), 2 * station.pollBudget);
        }
    }
    return false;
}

std::optional<std::uint8_t> waitForReply(Station& station, LinePace& pace) {
    // Starts empty, so each call counts its silence anew.
    std::optional<console::Clock::time_point> start;
    const Heeded heeded = waitForReplyUntil(station, pace, start, std::nullopt);
    if (heeded.heard != Heard::Reply) {
        return std::nullopt;
    }
    return heeded.reply;
}

Heeded waitForReplyUntil(Station& station, LinePace& pace,
                         std::optional<console::Clock::time_point>& silentSince,
                         std::optional<console::Clock::time_point> until) {
    // A reply that is on its way is taken before the clock is ever read; the silence is counted
    // from the first empty poll.
    auto& clock = station.console.clock();
    enum class Over { No, Silent, Gone };
    Over over = Over::No;
    const auto isOver = [&] {
        const auto now = clock.now();
        if (const auto gone = pace.partnerGoneAt(); gone && now >= *gone) {
            over = Over::Gone;
            return true;
        }
        if (until && now >= *until) {
            over = Over::Silent;
            return true;
        }
        return now - *silentSince >= station.silentReplyEscape && station.op.cancelRequested();
    };
    // Until the first of the ends of the wait, the clock is told when it comes.
    const auto limit = [&] {
        const auto from = silentSince ? *silentSince : clock.now();
        auto least =
            std::chrono::duration_cast<std::chrono::microseconds>(station.silentReplyEscape);
        for (const auto end : {until, pace.partnerGoneAt()}) {
            if (end) {
                least = std::min(
                    least, std::chrono::duration_cast<std::chrono::microseconds>(*end - from));
            }
        }
        return least;
    };
    const auto apart = quietBeforeCancel(station);
    const auto goneAfter =
        std::chrono::duration_cast<std::chrono::microseconds>(2 * station.pollBudget);
    auto lastByteAt = clock.now();
    bool heardAny = false;
    for (;;) {
        if (!serial::pollStatus(station.port, clock, serial::kLsrDataReady, silentSince, limit(),
                                isOver)) {
            switch (over) {
                case Over::Gone:
                    // A CAN dropped with other bytes, and nothing since: the partner's cancel.
                    return {Heard::Reply, kCan};
                case Over::Silent:
                    return {Heard::Silent};
                case Over::No:
                    break;
            }
            return {Heard::OperatorLeft};
        }
        std::uint8_t byte = station.port.in(serial::kData);
        pace.heard(byte);
        auto seen = clock.now();
        const bool alone = seen - lastByteAt >= apart;
        const bool behindOthers = heardAny && !alone;
        heardAny = true;
        lastByteAt = seen;
        // A CAN that may be noise is told by what follows it: an early one, which came while the
        // frame was still going out, after a pause, and one right behind other bytes where a
        // reply may come (the last byte of a burst of noise may be 18h too). With only more CANs
        // or backspaces behind it, it is a cancel. An early CAN is kept in mind in any case.
        if (byte == kCan) {
            const bool early = !pace.mayAnswer(seen);
            if (early) {
                pace.cancelDropped(seen, goneAfter);
            }
            if (early ? alone : behindOthers) {
                const AfterCan after = lookAfterCan(station);
                if (after.cancel && early) {
                    return {Heard::Reply, kCan};
                }
                if (!after.cancel) {
                    byte = *after.other;
                    pace.heard(byte);
                    seen = clock.now();
                    lastByteAt = seen;
                }
            }
        }
        if (pace.mayAnswer(seen)) {
            pace.answered(seen, byte);
            return {Heard::Reply, byte};
        }
        pace.droppedEarly();
    }
}

void sendBytes(Station& station, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        serial::sendDirect(station.port, byte);
    }
}

bool sendFrame(Station& station, std::span<const std::uint8_t> frame, LinePace& pace) {
    if (dropWaiting(station, &pace)) {
        return false;
    }
    sendBytes(station, frame);
    pace.sent(station.console.clock().now(), frame.size(),
              byteTimes(station, 1, std::chrono::microseconds{0}));
    return true;
}

Settled settleAfterRefusal(Station& station, LinePace& pace) {
    KeptBytes kept;
    const Dropped dropped = settleWatchingForCancel(station, &kept);
    for (const std::uint8_t byte : kept.bytes()) {
        pace.heard(byte);
    }
    if (dropped.cancel) {
        return Settled::Cancelled;
    }
    if (dropped.canAt) {
        pace.cancelDropped(*dropped.canAt, 2 * station.pollBudget);
    }
    return dropped.any && dropped.onlyAcks ? Settled::Acknowledged : Settled::Quiet;
}

}  // namespace protocol
