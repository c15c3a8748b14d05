#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "protocol/progress.h"
#include "text/word_wrap.h"
#include "wire/byte_map.h"

namespace app {

// A name as a person types it: "DATA    .TXT" and "B:README      " become DATA.TXT and B:README,
// a host path "./notes.txt" notes.txt.
std::string plainName(std::string_view currentName);

// The figures of the file on the line: name, blocks, repeats, bytes, rate, and with a known size
// the percent done and the time left; within `width` columns, a long name shortened from the
// left, since the line is redrawn in place.
std::string progressText(const protocol::TransferProgress& progress,
                         std::chrono::steady_clock::time_point now,
                         std::size_t width = text::kColumns - 1);

// What the ends found wrong with the line: a reply seen misread, in words ("a NAK sent at 9600
// bit/s read at 2400? ..."), and what the path was seen to change.
struct LineFindings {
    std::string speedGuess;
    std::optional<wire::ByteMap> changedBytes;
};

// The line for a file that ended, `elapsed` from its first block to its last answer (none when
// no block was accepted: no time is shown), in which `moved` bytes were accepted after the
// first block; a file that arrived ends with the CRC-32 of its blocks; a local abort that the
// time-out caused is said to be one, with its likely causes: only those not ruled out (once
// blocks moved, in this file or one before it, neither the kind of transfer nor the speed), a
// speed mismatch first and in the words of the speed guess when a reply was seen misread; a
// path seen changing bytes alone, whatever else moved.
// Wrapped at words to 80 columns.
std::string finishedText(const protocol::FinishedFile& file, bool sending,
                         std::optional<std::chrono::milliseconds> elapsed,
                         std::optional<std::chrono::seconds> timedOutAfter, std::uint64_t moved,
                         bool movedBefore = false, const LineFindings& findings = {});

// The wire trace's note at the end of a file that arrived: its name, its blocks and their
// CRC-32; empty for any other ending.
std::string traceNote(const protocol::FinishedFile& file);

// Progress on standard error. On a terminal one line per file, redrawn in place a few times a
// second at most and left standing with its outcome; elsewhere one line per file at its end.
// With `list`, each file that arrived whole is named on standard output.
class ProgressLine {
  public:
    // How long the time-out waited, once it has ended the transfer.
    using TimedOut = std::function<std::optional<std::chrono::seconds>()>;
    // The length a received file has on the disk, once it is closed.
    using StoredLength = std::function<std::optional<std::uint64_t>(const protocol::FinishedFile&)>;
    // What the ends found wrong with the line so far.
    using Findings = std::function<LineFindings()>;

    ProgressLine(const protocol::TransferProgress& progress,
                 const protocol::TransferEndings& endings, console::Clock& clock, bool sending,
                 bool live, bool list, TimedOut timedOut = {}, StoredLength storedLength = {},
                 Findings findings = {});

    // A file has just ended (the endings' own hook): its time, and a received file's length
    // as stored, are taken now, before any linger of the end that ended it.
    void ended(const protocol::FinishedFile& file);
    // Looks at what the ends published: a file that ended, a new file, new figures.
    void update();
    // A notice from the ends, on a line of its own.
    void notice(std::string_view text);
    // Why the names could not be written to standard output, the first time it failed.
    const std::optional<std::string>& outputFailure() const { return outputFailure_; }

  private:
    void draw(const std::string& text, bool final);

    const protocol::TransferProgress& progress_;
    const protocol::TransferEndings& endings_;
    console::Clock& clock_;
    bool sending_;
    bool live_;
    bool list_;
    TimedOut timedOut_;
    StoredLength storedLength_;
    Findings findings_;
    bool movedBefore_ = false;  // a block moved in a file reported before
    struct Stamp {
        console::Clock::time_point at;
        std::optional<std::uint64_t> stored;
    };
    std::vector<Stamp> stamps_;  // one for each ending since firstReported_
    // Where the file the ends publish stands: none seen yet, on the line, or ended while the end
    // still shows it.
    enum class Seen { Idle, OnLine, Ended };

    std::size_t reported_ = 0;  // endings already written
    std::size_t firstReported_ = 0;
    Seen seen_ = Seen::Idle;
    console::Clock::time_point lastDraw_;
    bool drawn_ = false;  // a live line stands unfinished
    std::optional<std::string> outputFailure_;
};

}  // namespace app
