#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "protocol/progress.h"

namespace app {

// A name as a person types it: "DATA    .TXT" and "B:README      " become DATA.TXT and B:README,
// a host path "./notes.txt" notes.txt.
std::string plainName(std::string_view currentName);

// The figures of the file on the line: name, blocks, repeats, bytes, rate, and with a known size
// the percent done and the time left.
std::string progressText(const protocol::TransferProgress& progress,
                         std::chrono::steady_clock::time_point now);

// The line for a file that ended, `elapsed` after it came on the line (a receiver: after its
// first block), in which `moved` bytes were accepted; a file that arrived ends with the CRC-32
// of its blocks; a local abort that the time-out caused is said to be one, with its likely
// causes.
std::string finishedText(const protocol::FinishedFile& file, bool sending,
                         std::chrono::milliseconds elapsed,
                         std::optional<std::chrono::seconds> timedOutAfter, std::uint64_t moved);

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

    ProgressLine(const protocol::TransferProgress& progress,
                 const protocol::TransferEndings& endings, console::Clock& clock, bool sending,
                 bool live, bool list, TimedOut timedOut = {});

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
    // Where the file the ends publish stands: none seen yet, on the line since started_, or
    // ended while the end still shows it.
    enum class Seen { Idle, OnLine, Ended };

    std::size_t reported_ = 0;  // endings already written
    Seen seen_ = Seen::Idle;
    console::Clock::time_point started_;
    console::Clock::time_point lastDraw_;
    bool drawn_ = false;  // a live line stands unfinished
    std::optional<std::string> outputFailure_;
};

}  // namespace app
