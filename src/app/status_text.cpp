#include "app/status_text.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "app/transfer_figures.h"
#include "protocol/crc32.h"

namespace app {

namespace {

using Role = protocol::TransferProgress::Role;

// A device's last name cut from the left keeps at least this much of its end after the "...".
constexpr std::size_t kShortestNameEnd = 10;
constexpr std::string_view kCut = "...";

// How much of the row gives way, in the order it does: the address to its recognisable end
// (a device's last name, a network address's host and port), a device's last name cut from the
// left; then the file name, which the screen shows too; then the "COM1" before the address;
// then the address; last the words around the figures. The figures never do.
enum class AddressForm { Whole, End, EndCut, None };
struct Shape {
    AddressForm address;
    bool name;
    bool label;
    bool terse;
};
constexpr std::array<Shape, 9> kShapes = {{
    {AddressForm::Whole, true, true, false},
    {AddressForm::End, true, true, false},
    {AddressForm::EndCut, true, true, false},
    {AddressForm::End, false, true, false},
    {AddressForm::EndCut, false, true, false},
    {AddressForm::End, false, false, false},
    {AddressForm::EndCut, false, false, false},
    {AddressForm::None, false, true, false},
    {AddressForm::None, false, false, true},
}};

bool networkAddress(const std::string& address) {
    return address.find("://") != std::string::npos || address.starts_with("tcp:") ||
           address.starts_with("tcp-listen:");
}

// What a user still recognises of an address: the device's last name (with its folder when
// the name is a bare number, as a pseudo-terminal's "pts/3"), or the host and port.
std::string addressEnd(const std::string& address) {
    if (networkAddress(address)) {
        const std::size_t scheme = address.find("://");
        return scheme != std::string::npos ? address.substr(scheme + 3)
                                           : address.substr(address.find(':') + 1);
    }
    std::size_t slash = address.rfind('/');
    if (slash != std::string::npos && slash > 0 &&
        address.find_first_not_of("0123456789", slash + 1) == std::string::npos) {
        slash = address.rfind('/', slash - 1);
    }
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

// The address in the given form, with `room` columns for it; nothing when the form does not
// apply: a host and port cut short, or a name's end too short to tell, is no longer recognised.
std::optional<std::string> addressIn(AddressForm form, const std::string& address,
                                     std::size_t room) {
    switch (form) {
        case AddressForm::Whole:
            return address;
        case AddressForm::End:
            return addressEnd(address);
        case AddressForm::EndCut: {
            const std::string end = addressEnd(address);
            if (networkAddress(address) || room < kCut.size() + kShortestNameEnd ||
                room >= end.size()) {
                return std::nullopt;
            }
            return std::string(kCut) + end.substr(end.size() - (room - kCut.size()));
        }
        case AddressForm::None:
            return std::string();
    }
    return std::nullopt;
}

std::string_view stateWord(host::LineState state, bool terse) {
    if (terse) {
        switch (state) {
            case host::LineState::Reconnecting:
                return "retrying";
            case host::LineState::SpeedRefused:
                return "refused";
            case host::LineState::Open:
            case host::LineState::Down:
            case host::LineState::Lost:
                break;
        }
    }
    return host::lineStateName(state);
}

std::string lineText(const host::LineStatus& line, const std::string& address, const Shape& shape) {
    std::string text = shape.label ? "COM1 " : "";
    if (!address.empty()) {
        text += address + " ";
    }
    text += stateWord(line.state, shape.terse);
    if (line.bitRate > 0) {
        text += " " + std::to_string(line.bitRate) + " bps";
    }
    return text;
}

// The file that ended last, while no other is on the line: when it arrived, its CRC-32, for a
// look at the other end's.
std::string lastFileText(const std::optional<protocol::FinishedFile>& last, bool withName) {
    if (!last || last->outcome != protocol::Outcome::Delivered || last->role == Role::None) {
        return {};
    }
    std::string text = last->role == Role::Sending ? "sent " : "received ";
    if (withName) {
        text += last->name + " ";
    }
    return text + "crc32 " + protocol::crc32Text(last->crc);
}

std::string transferText(const protocol::TransferProgress& progress,
                         const std::optional<protocol::FinishedFile>& last,
                         std::chrono::steady_clock::time_point now, bool withName) {
    if (progress.role == Role::None) {
        return lastFileText(last, withName);
    }
    std::string text = progress.role == Role::Sending ? "send " : "receive ";
    if (withName) {
        text += progress.name + " ";
    }
    text += std::to_string(progress.bytes);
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

std::string statusText(const host::LineStatus& line, const protocol::TransferProgress& progress,
                       std::chrono::steady_clock::time_point now,
                       const std::optional<protocol::FinishedFile>& last) {
    std::string row;
    for (const Shape& shape : kShapes) {
        std::string tail = transferText(progress, last, now, shape.name);
        if (!line.traceError.empty()) {
            tail += std::string(tail.empty() ? "" : " | ") +
                    (shape.terse ? "no trace" : "trace stopped");
        }
        const std::string separator = tail.empty() ? "" : " | ";
        const std::size_t fixed =
            lineText(line, "", shape).size() + 1 + separator.size() + tail.size();
        const auto address =
            addressIn(shape.address, line.address, kStatusWidth > fixed ? kStatusWidth - fixed : 0);
        if (!address) {
            continue;
        }
        row = lineText(line, *address, shape) + separator + tail;
        if (row.size() <= kStatusWidth) {
            break;
        }
    }
    return row;
}

}  // namespace app
