#pragma once

#include <chrono>
#include <string>

#include "host/line_status.h"
#include "protocol/progress.h"

namespace app {

// The width the status row has below the 80 x 25 screen.
inline constexpr std::size_t kStatusWidth = 80;

// The host status line: COM1's address, state and rate, and while a file is on the line its
// bytes, its rate and, at the sending end, the percentage and the time left. Kept to
// kStatusWidth where it can be by shortening the address from the left, to no less than its
// last 12 characters (pure); the terminal cuts the row at its width, the title shows it all.
std::string statusText(const host::LineStatus& line, const protocol::TransferProgress& progress,
                       std::chrono::steady_clock::time_point now);

}  // namespace app
