#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/progress.h"

namespace app {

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
