#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// How far the file on the line has come, as the two ends publish it through the station: the
// sender and the receiver write it, anything that shows progress (the host status line, a
// command-line front end's progress lines) reads it whenever it likes. Plain data, no clock
// of its own: times are the station clock's.
struct TransferProgress {
    using time_point = std::chrono::steady_clock::time_point;
    enum class Role { None, Sending, Receiving };

    Role role = Role::None;  // None while no file is on the line
    std::string name;        // as the transfer screen shows it
    // Payload accepted so far: acknowledged by the partner at the sending end, stored at the
    // receiving end. Whole 128-byte blocks, so a receiver's count may pass the file's length.
    std::uint64_t bytes = 0;
    std::optional<std::uint64_t> size;  // the file's length, where the end knows it (sender)
    std::uint64_t repeats = 0;          // blocks sent or asked for again
    // When the first block was accepted, and the bytes counted then: the rate is measured from
    // there, free of the wait for the partner.
    std::optional<time_point> firstAt;
    std::uint64_t firstBytes = 0;

    // A block of `count` bytes accepted at `now`.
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

// How one file's transfer ended, as the ends saw it.
enum class Outcome { Delivered, LocalAbort, RemoteAbort, SyncLost, FileError };

struct FinishedFile {
    std::string name;  // as the transfer screen showed it; empty when no file was on the line
    Outcome outcome = Outcome::Delivered;
    std::uint64_t bytes = 0;
    std::uint64_t repeats = 0;
    int errorCode = 0;  // FileError only
};

// Every way a file ends, in order, as the ends and the error reports publish it: for a front
// end that reports on a whole run (the command-line transfers' exit status and lines).
struct TransferEndings {
    std::vector<FinishedFile> files;

    // Ends the file that `progress` shows (or an operation that had none on the line).
    void add(const TransferProgress& progress, Outcome outcome, int errorCode = 0) {
        files.push_back({progress.name, outcome, progress.bytes, progress.repeats, errorCode});
    }
    // A file that failed, named by the report that caught it when no file is on the line.
    void failed(const TransferProgress& progress, std::string_view name, int errorCode) {
        files.push_back(
            {progress.role == TransferProgress::Role::None ? std::string(name) : progress.name,
             Outcome::FileError, progress.bytes, progress.repeats, errorCode});
    }
};

// Publishes one file's progress for as long as it lives: begun on construction, cleared on
// every way out.
class ProgressScope {
  public:
    ProgressScope(TransferProgress& progress, TransferProgress::Role role, std::string_view name,
                  std::optional<std::uint64_t> size)
        : progress_(progress) {
        progress_ = TransferProgress{};
        progress_.role = role;
        progress_.name = name;
        progress_.size = size;
    }
    ~ProgressScope() { progress_ = TransferProgress{}; }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

  private:
    TransferProgress& progress_;
};

}  // namespace protocol
