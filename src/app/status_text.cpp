#include "app/status_text.h"

#include <algorithm>
#include <cstdio>

namespace app {

namespace {

using Role = protocol::TransferProgress::Role;

// What is left of an address shortened to fit: the end of a path tells most.
constexpr std::size_t kShortestAddress = 12;

// The rate shows once the first block has been out this long.
constexpr std::chrono::milliseconds kShortestMeasure{500};

std::string lineText(const host::LineStatus& line, const std::string& address) {
    std::string text = "COM1 " + address + " " + std::string(host::lineStateName(line.state));
    if (line.bitRate > 0) {
        text += " " + std::to_string(line.bitRate) + " bps";
    }
    return text;
}

std::string transferText(const protocol::TransferProgress& progress,
                         std::chrono::steady_clock::time_point now) {
    if (progress.role == Role::None) {
        return {};
    }
    std::string text = progress.role == Role::Sending ? "send " : "receive ";
    text += progress.name + " " + std::to_string(progress.bytes);
    if (progress.size) {
        text += "/" + std::to_string(*progress.size);
    }
    text += " B";
    const TransferFigures figures = transferFigures(progress, now);
    if (figures.percent) {
        text += " " + std::to_string(*figures.percent) + "%";
    }
    if (figures.rate) {
        text += " " + std::to_string(static_cast<long>(*figures.rate + 0.5)) + " B/s";
    }
    if (figures.secondsLeft) {
        text += " " + minutesAndSeconds(*figures.secondsLeft) + " left";
    }
    return text;
}

}  // namespace

std::string minutesAndSeconds(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    char text[24];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

TransferFigures transferFigures(const protocol::TransferProgress& progress,
                                std::chrono::steady_clock::time_point now) {
    TransferFigures figures;
    if (progress.size && *progress.size > 0) {
        figures.percent = progress.bytes * 100 / *progress.size;
    }
    if (!progress.firstAt) {
        return figures;
    }
    const double seconds = std::chrono::duration<double>(now - *progress.firstAt).count();
    if (seconds < std::chrono::duration<double>(kShortestMeasure).count()) {
        return figures;
    }
    const double rate = static_cast<double>(progress.bytes - progress.firstBytes) / seconds;
    figures.rate = rate;
    if (progress.role == Role::Sending && progress.size && rate > 0) {
        figures.secondsLeft = static_cast<double>(*progress.size - progress.bytes) / rate;
    }
    return figures;
}

std::string statusText(const host::LineStatus& line, const protocol::TransferProgress& progress,
                       std::chrono::steady_clock::time_point now) {
    std::string tail = transferText(progress, now);
    if (!line.traceError.empty()) {
        tail += std::string(tail.empty() ? "" : " | ") + "trace stopped";
    }
    const std::string separator = tail.empty() ? "" : " | ";
    std::string address = line.address;
    const std::size_t fixed = lineText(line, "").size() + separator.size() + tail.size();
    if (fixed + address.size() > kStatusWidth && address.size() > kShortestAddress + 3) {
        const std::size_t room =
            std::max(kStatusWidth > fixed + 3 ? kStatusWidth - fixed - 3 : 0, kShortestAddress);
        if (room < address.size()) {
            address = "..." + address.substr(address.size() - room);
        }
    }
    return lineText(line, address) + separator + tail;
}

}  // namespace app
