/*
 * Derives the percentage, rate and time left from one progress record and the caller's clock. Each
 * figure stays unset until its inputs allow it.
 */
#include "app/transfer_figures.h"

#include <cstdio>

namespace app {

namespace {

// The rate shows once the first block has been out this long.
constexpr std::chrono::milliseconds kShortestMeasure{500};

}  // namespace

std::string minutesAndSeconds(double seconds) {
    // Rounded before the split, so 59.6 seconds gives "1:00" and not "0:60".
    const long whole = static_cast<long>(seconds + 0.5);
    char text[24];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

TransferFigures transferFigures(const protocol::TransferProgress& progress,
                                std::chrono::steady_clock::time_point now) {
    TransferFigures figures;
    if (progress.size && *progress.size > 0) {
        // Rounds down: 999 of 1000 bytes is still 99.
        figures.percent = progress.bytes * 100 / *progress.size;
    }
    if (!progress.firstAt) {
        return figures;
    }
    const double seconds = std::chrono::duration<double>(now - *progress.firstAt).count();
    if (seconds < std::chrono::duration<double>(kShortestMeasure).count()) {
        return figures;
    }
    // Bytes already there at firstAt are left out: 1152 bytes now and 128 then, over 2 seconds,
    // make 512 a second.
    const double rate = static_cast<double>(progress.bytes - progress.firstBytes) / seconds;
    figures.rate = rate;
    if (progress.role == protocol::TransferProgress::Role::Sending && progress.size && rate > 0) {
        figures.secondsLeft = static_cast<double>(*progress.size - progress.bytes) / rate;
    }
    return figures;
}

}  // namespace app
