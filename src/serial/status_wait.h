#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/clock.h"
#include "serial/io_port.h"

namespace serial {

// Reading the clock costs more than a poll, so it is read only every so many empty polls; a
// byte that is already on its way is taken without any clock read at all.
inline constexpr unsigned kPollsPerClockRead = 64;

// Polls the line status until `bit` shows and gives the register value that showed it. The
// time of the wait counts from its first clock reading, at its first empty poll, kept in
// `start` (so that a caller that polls again after a byte it did not want goes on counting from
// there). Until `limit` has passed, the clock is told when it will, so that a host that sleeps
// meanwhile wakes for it; after that `over()` is asked at each reading, and the wait gives
// nothing once it says so.
template <typename Over>
std::optional<std::uint8_t> pollStatus(IoPort& port, console::Clock& clock, std::uint8_t bit,
                                       std::optional<console::Clock::time_point>& start,
                                       std::chrono::microseconds limit, Over over) {
    for (unsigned polls = 0;; ++polls) {
        const std::uint8_t status = port.in(kLsr);
        if ((status & bit) != 0) {
            return status;
        }
        if (polls % kPollsPerClockRead != 0) {
            continue;
        }
        const auto now = clock.now();
        if (!start) {
            start = now;
        }
        if (now - *start < limit) {
            clock.wakeBy(*start + limit);
        } else if (over()) {
            return std::nullopt;
        }
    }
}

}  // namespace serial
