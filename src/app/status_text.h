#pragma once

#include <chrono>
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

}  // namespace app
