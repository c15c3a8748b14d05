#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/crc32.h"

namespace protocol {

// How far the file on the line has come, as the two ends publish it through the station: the
// sender and the receiver write it, anything that shows progress (the host status line, a
// command-line front end's progress lines) reads it whenever it likes. Plain data, no clock
// of its own: times are the station clock's.
struct TransferProgress {
    using time_point = std::chrono::steady_clock::time_point;
    enum class Role { None, Sending, Receiving };

    Role role = Role::None;  // None while no file is on the line
    // As the transfer screen shows it; an end may name the file before it is on the line, for
    // an ending that comes while it waits for the partner.
    std::string name;
    // Payload accepted so far: acknowledged by the partner at the sending end, stored at the
    // receiving end. Whole 128-byte blocks, so a receiver's count may pass the file's length.
    std::uint64_t bytes = 0;
    std::optional<std::uint64_t> size;  // the file's length, where the end knows it (sender)
    std::uint64_t repeats = 0;          // blocks sent or asked for again
    // When the first block was accepted, and the bytes counted then: the rate is measured from
    // there, free of the wait for the partner.
    std::optional<time_point> firstAt;
    std::uint64_t firstBytes = 0;
    // Over the data of every block accepted, padding included: the same at both ends when the
    // file arrived as it was sent.
    Crc32 crc;

    // A block accepted at `now`: its bytes counted, its data run through the CRC.
    void accepted(std::span<const std::uint8_t> block, time_point now) {
        crc.add(block);
        moved(block.size(), now);
    }
    // `count` bytes accepted at `now`.
    void moved(std::uint64_t count, time_point now) {
        bytes += count;
        if (size) {
            bytes = std::min(bytes, *size);
        }
        if (!firstAt) {
            firstAt = now;
            firstBytes = bytes;
        }
    }
};

// How one file's transfer ended, as the ends saw it. Displaced: it arrived whole and was
// acknowledged, but the file written no longer stands under its name (deleted or renamed
// while it arrived).
enum class Outcome { Delivered, LocalAbort, RemoteAbort, SyncLost, FileError, Displaced };

struct FinishedFile {
    std::string name;  // as the transfer screen showed it; empty when no file was named
    Outcome outcome = Outcome::Delivered;
    std::uint64_t bytes = 0;
    std::uint64_t repeats = 0;
    int errorCode = 0;  // FileError only
    // When the first block was accepted, and the bytes counted then; none when none was.
    std::optional<TransferProgress::time_point> firstAt;
    std::uint64_t firstBytes = 0;
    TransferProgress::Role role = TransferProgress::Role::None;  // None: never on the line
    std::uint32_t crc = 0;                                       // CRC-32 of the blocks accepted
    std::string cause{};  // FileError: the host's cause in words, where the code would mislead
};

// Every way a file ends, in order, as the ends and the error reports publish it: for a front
// end that reports on a whole run (the command-line transfers' exit status and lines).
struct TransferEndings {
    std::vector<FinishedFile> files;
    // The figures of a file whose end was left by an exception (a signal, a file error), kept
    // for the ending that catches it: by then the file is off the line.
    std::optional<TransferProgress> leftOnLine;
    // The file that ended last, kept when `files` is emptied: for a status that shows it until
    // the next one.
    std::optional<FinishedFile> last;
    // Told of every file as it ends, for a record of the run (the wire trace).
    std::function<void(const FinishedFile&)> onEnded;

    // Ends the file that `progress` shows (or the one left on the line, or an operation that
    // had none on the line).
    void add(const TransferProgress& progress, Outcome outcome, int errorCode = 0) {
        push(shown(progress), outcome, errorCode);
    }
    // A file that failed, named by the report that caught it when no file is on the line.
    void failed(const TransferProgress& progress, std::string_view name, int errorCode,
                std::string_view cause = {}) {
        TransferProgress figures = shown(progress);
        if (figures.role == TransferProgress::Role::None) {
            figures.name = name;
        }
        push(figures, Outcome::FileError, errorCode, cause);
    }

  private:
    TransferProgress shown(const TransferProgress& progress) {
        TransferProgress figures =
            progress.role == TransferProgress::Role::None && leftOnLine ? *leftOnLine : progress;
        leftOnLine.reset();
        return figures;
    }
    void push(const TransferProgress& figures, Outcome outcome, int errorCode,
              std::string_view cause = {}) {
        files.push_back({figures.name, outcome, figures.bytes, figures.repeats, errorCode,
                         figures.firstAt, figures.firstBytes, figures.role, figures.crc.value(),
                         std::string(cause)});
        last = files.back();
        if (onEnded) {
            onEnded(files.back());
        }
    }
};

// Publishes one file's progress for as long as it lives: begun on construction, cleared on
// every way out; left to the endings when an exception takes the file off the line.
class ProgressScope {
  public:
    ProgressScope(TransferProgress& progress, TransferEndings& endings, TransferProgress::Role role,
                  std::string_view name, std::optional<std::uint64_t> size)
        : progress_(progress), endings_(endings), exceptions_(std::uncaught_exceptions()) {
        progress_ = TransferProgress{};
        progress_.role = role;
        progress_.name = name;
        progress_.size = size;
    }
    ~ProgressScope() {
        if (std::uncaught_exceptions() > exceptions_) {
            endings_.leftOnLine = progress_;
        }
        progress_ = TransferProgress{};
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

  private:
    TransferProgress& progress_;
    TransferEndings& endings_;
    int exceptions_;
};

}  // namespace protocol
