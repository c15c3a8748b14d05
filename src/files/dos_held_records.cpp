#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "files/dos.h"
#include "files/dos_open_file.h"

// Writing a received file a record at a time costs the host one write per record; records
// that come in a quick run are written together instead.
namespace files {

namespace {

using namespace std::chrono_literals;

// A record written this soon after the one before is part of a quick run.
constexpr auto kQuickRun = 10ms;
// Records are held no longer than this, so that the file still grows as they come.
constexpr auto kHoldAtMost = 100ms;
constexpr std::size_t kHoldBytes = 32 * 1024;
constexpr long kReserveAhead = 64 * 1024;

}  // namespace

bool Dos::holdBack(OpenFile& open, long offset, std::string_view bytes) {
    if (clock_ == nullptr) {
        return false;
    }
    const auto now = clock_->now();
    const bool quick = open.lastWrite && now - *open.lastWrite < kQuickRun;
    open.lastWrite = now;
    if (!quick) {
        return false;
    }
    if (!open.held.empty() && (offset != open.heldEnd() || now - open.heldSince >= kHoldAtMost ||
                               open.held.size() + bytes.size() > kHoldBytes)) {
        return false;
    }
    if (!reserved(open, offset, offset + static_cast<long>(bytes.size()))) {
        return false;
    }
    if (open.held.empty()) {
        open.held.reserve(kHoldBytes);
        open.heldAt = offset;
        open.heldSince = now;
    }
    open.held.insert(open.held.end(), bytes.begin(), bytes.end());
    return true;
}

// A held record has its space on the disk already: a full disk is found by the reservation,
// and the record is written at once, where its own write reports it. So is every record after
// a refusal.
bool Dos::reserved(OpenFile& open, long offset, long end) {
    if (offset >= open.reservedFrom && end <= open.reservedTo) {
        return true;
    }
    if (!open.reserving || disk_.reserve(open.fd, offset, kReserveAhead) < 0) {
        open.reserving = false;
        return false;
    }
    open.reservedFrom = offset;
    open.reservedTo = offset + kReserveAhead;
    return true;
}

void Dos::writeHeld(OpenFile& open) {
    if (open.held.empty()) {
        return;
    }
    // Taken out first: written or failed, the records are no longer held.
    const std::vector<std::uint8_t> held = std::exchange(open.held, {});
    writeAll(open, std::string_view(reinterpret_cast<const char*>(held.data()), held.size()),
             open.heldAt);
}

void Dos::reportHeldFailure(OpenFile& open) {
    if (open.heldFailure != 0) {
        fail(std::exchange(open.heldFailure, 0));
    }
}

void Dos::settleHeld(OpenFile& open) {
    reportHeldFailure(open);
    writeHeld(open);
}

int Dos::giveBackReserved(const OpenFile& open) {
    if (open.reservedTo == 0) {
        return 0;
    }
    const long length = disk_.size(open.fd);
    if (length < 0) {
        return static_cast<int>(length);
    }
    return length >= open.reservedTo ? 0 : disk_.truncate(open.fd, length);
}

std::optional<console::Clock::time_point> Dos::heldRecordsDue() const {
    std::optional<console::Clock::time_point> due;
    for (const auto& [handle, open] : open_) {
        if (!open->held.empty()) {
            due = std::min(due.value_or(console::Clock::time_point::max()),
                           open->heldSince + kHoldAtMost);
        }
    }
    return due;
}

void Dos::writeDueRecords() {
    std::optional<console::Clock::time_point> now;  // read only when something is held
    for (auto& [handle, open] : open_) {
        if (open->held.empty()) {
            continue;
        }
        if (!now) {
            now = clock_->now();
        }
        if (*now - open->heldSince < kHoldAtMost) {
            continue;
        }
        try {
            writeHeld(*open);
        } catch (const FileError& error) {
            open->heldFailure = error.code;
        }
    }
}

}  // namespace files
