#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "host/line/line_status.h"
#include "protocol/progress.h"

namespace app {

// The width the status row has below the 80 x 25 screen.
inline constexpr std::size_t kStatusWidth = 80;

// The host status line: COM1's address, state and rate, and while a file is on the line its
// bytes, its rate and, at the sending end, the percentage and the time left; once it has gone,
// the `last` file's CRC-32 when it arrived, until the next one comes on the line. Kept to
// kStatusWidth: the address gives way first, to what a user still recognises of it (the
// device's last name, the host and port), then the file name, then the words around the
// figures; the figures never do (pure).
std::string statusText(const host::LineStatus& line, const protocol::TransferProgress& progress,
                       std::chrono::steady_clock::time_point now,
                       const std::optional<protocol::FinishedFile>& last = std::nullopt);

// What the status line and the command-line progress show of the file on the line, where it
// can be told: the percentage of a known size, the rate since the first block (once it has run
// long enough to mean something), and at the sending end the seconds left (pure).
struct TransferFigures {
    std::optional<std::uint64_t> percent;
    std::optional<double> rate;  // bytes a second
    std::optional<double> secondsLeft;
};
TransferFigures transferFigures(const protocol::TransferProgress& progress,
                                std::chrono::steady_clock::time_point now);

// 75 seconds as "1:15".
std::string minutesAndSeconds(double seconds);

}  // namespace app
