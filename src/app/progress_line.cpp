/*
 * Turns the figures and endings that a transfer publishes into lines on standard error, and names
 * of delivered files on standard output. ProgressLine.ended stamps each ending as it happens;
 * update, called repeatedly, pairs endings with stamps by index, writes their final lines and then
 * redraws the live line if a file is still moving. The text builders join a figure to its word
 * with a no-break mark, which is resolved when a finished text is wrapped or when the live line
 * swaps it for a blank.
 */
#include "app/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "app/host_session.h"
#include "app/standard_output.h"
#include "app/transfer_figures.h"
#include "files/dos_name.h"
#include "files/error_names.h"
#include "protocol/crc32.h"
#include "text/word_wrap.h"

namespace app {

namespace {

using std::chrono::milliseconds;
using Role = protocol::TransferProgress::Role;

// The live line is redrawn at most every 250 ms, except that a line not standing on the terminal
// is drawn at once.
constexpr milliseconds kRedrawInterval{250};
constexpr std::string_view kNoFileYet = "(no file yet)";
constexpr std::string_view kLikelyCauses =
    "  likely causes: the two ends chose different kinds of transfer (both must choose single "
    "file or batch), different line speeds, or the cable";
// Blocks that moved rule out both other causes.
constexpr std::string_view kCauseAfterBlocks =
    "  likely cause: the cable (blocks moved, so the kind of transfer and the speed are right)";

// The first finding that applies wins: changed bytes, then blocks that moved, then a speed guess,
// which only a sender uses. The general list is left for when nothing narrows it down.
std::string likelyCauses(bool blocksMoved, bool sending, const LineFindings& findings) {
    if (findings.changedBytes) {
        return "  likely cause: " + wire::byteMapWords(*findings.changedBytes);
    }
    const std::string_view speedGuess = findings.speedGuess;
    if (blocksMoved) {
        return std::string(kCauseAfterBlocks);
    }
    if (sending && !speedGuess.empty()) {
        return "  likely causes: different line speeds (" + std::string(speedGuess) +
               "), the two ends chose different kinds of transfer (both must choose single file "
               "or batch), or the cable";
    }
    return std::string(kLikelyCauses);
}
constexpr std::uint64_t kBlockBytes = 128;

// Holds a figure and its word together where a line is wrapped ("blocks 8", "crc32 0a1b2c3d"):
// the blank between them is this until the line is wrapped.
constexpr char kGlue = text::kNoBreak;

// Blocks are rounded up, so 1000 bytes give (1000 + 127) / 128 = 8 and 0 bytes give 0. The text
// ends in the bare byte count, so that progressText can put "/size" after it before bytesWord adds
// the unit.
std::string figures(std::uint64_t bytes, std::uint64_t repeats) {
    return std::string("blocks") + kGlue + std::to_string((bytes + kBlockBytes - 1) / kBlockBytes) +
           "  repeats" + kGlue + std::to_string(repeats) + "  " + std::to_string(bytes);
}

std::string bytesWord(std::uint64_t count) {
    return std::string(1, kGlue) + (count == 1 ? "byte" : "bytes");
}

// Each line wrapped at its words to the terminal's width, its later lines two columns in; a
// figure stays with its word.
std::string wrappedLines(const std::string& text) {
    std::string result;
    std::size_t start = 0;
    // The bound is inclusive so that an empty text still passes through once. A line without a
    // newline ends at text.size(), and start then becomes size + 1, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = std::string_view(text).substr(start, end - start);
        // A line of blanks only, or an empty one, has no first non-blank; min turns npos into the
        // line's length. A line that starts two columns in, such as "  kept 8 blocks", continues
        // at column offset 4.
        const std::size_t leading = std::min(line.find_first_not_of(' '), line.size());
        result +=
            (start == 0 ? "" : "\n") + text::wrapped(text::heldTogether(std::string(line), "8 + 3"),
                                                     text::kColumns, leading + 2);
        start = end + 1;
    }
    return result;
}

// The live line passes no blank and gets a plain space; finished lines pass kGlue so that wrapping
// cannot part the number from its unit. The unit is chosen before rounding: 960 gives "960 B/s"
// and 1500 gives "1.5 kB/s".
std::string rateText(double perSecond, char blank = ' ') {
    char text[32];
    if (perSecond >= 1000.0) {
        std::snprintf(text, sizeof text, "  %.1f%ckB/s", perSecond / 1000.0, blank);
    } else {
        std::snprintf(text, sizeof text, "  %.0f%cB/s", perSecond, blank);
    }
    return text;
}

// timedOutAfter matters only for a local abort, where it tells a time-out from an abort made here.
// A file error with a cause shows that cause and the number; without one the text comes from the
// error code alone.
std::string outcomeText(const protocol::FinishedFile& file, bool sending,
                        std::optional<std::chrono::seconds> timedOutAfter) {
    switch (file.outcome) {
        case protocol::Outcome::Delivered:
            return sending ? "sent" : "received";
        case protocol::Outcome::LocalAbort:
            return timedOutAfter ? "timed out after " + std::to_string(timedOutAfter->count()) +
                                       " s with nothing moving"
                                 : "aborted here";
        case protocol::Outcome::RemoteAbort:
            return "the partner aborted";
        case protocol::Outcome::SyncLost:
            return "block synchronisation lost";
        case protocol::Outcome::FileError:
            return file.cause.empty()
                       ? files::errorWithCode(file.errorCode)
                       : file.cause + " (error " + std::to_string(file.errorCode) + ")";
        case protocol::Outcome::Displaced:
            return "arrived, but it was deleted or renamed meanwhile: the file written is not "
                   "under its name";
    }
    return "";
}

// A receiver's blocks stay under the file's name when it ends early, but for a lost block
// synchronisation, which deletes the file.
bool keptIncomplete(const protocol::FinishedFile& file, bool sending) {
    return !sending && file.bytes > 0 &&
           (file.outcome == protocol::Outcome::LocalAbort ||
            file.outcome == protocol::Outcome::RemoteAbort ||
            file.outcome == protocol::Outcome::FileError);
}

}  // namespace

std::string plainName(std::string_view currentName) {
    try {
        const files::DosName name = files::parseName(currentName);
        std::string plain = name.drive != 0 ? std::string{name.drive, ':'} : std::string();
        plain += name.name;
        if (!name.extension.empty()) {
            plain += "." + name.extension;
        }
        return plain;
    } catch (const files::FileError&) {
        // A host path, or not a name the drives hold: shown as it came, or as it was typed
        // before "./" was put in front (after the "@" of a list file too).
        const std::string_view at = currentName.starts_with('@') ? "@" : "";
        // The "@" is set aside first so that "./" is also found behind it: "@./list.txt" becomes
        // "@list.txt", and "./notes.txt" becomes "notes.txt".
        const std::string_view path = currentName.substr(at.size());
        return std::string(at) + std::string(path.starts_with("./") ? path.substr(2) : path);
    }
}

std::string progressText(const protocol::TransferProgress& progress,
                         std::chrono::steady_clock::time_point now, std::size_t width) {
    std::string text = "  " + figures(progress.bytes, progress.repeats);
    if (progress.size) {
        text += "/" + std::to_string(*progress.size);
    }
    // The unit follows the last number shown, which is the size when it is known: "0/1 byte", but
    // "1/200 bytes".
    text += bytesWord(progress.size.value_or(progress.bytes));
    const TransferFigures shown = transferFigures(progress, now);
    if (shown.percent) {
        text += "  " + std::to_string(*shown.percent) + "%";
    }
    if (shown.rate) {
        text += rateText(*shown.rate);
    }
    if (shown.secondsLeft) {
        text += "  " + minutesAndSeconds(*shown.secondsLeft) + " left";
    }
    // The line is redrawn in place, so it must never wrap: a long host path gives way from the
    // left, the figures stay whole.
    std::string name = plainName(progress.name);
    // The subtraction is unsigned, so figures as wide as the line must give 0 and not wrap round.
    // With width 79 and 50 columns of figures, room is 29: a 40-character name becomes "..." and
    // its last 26 characters. With room for three or fewer, a name that does not fit is dropped
    // entirely.
    const std::size_t room = width > text.size() ? width - text.size() : 0;
    if (name.size() > room) {
        constexpr std::string_view kCut = "...";
        name = room > kCut.size()
                   ? std::string(kCut) + name.substr(name.size() - (room - kCut.size()))
                   : std::string();
    }
    // This line is not passed through the wrapper, so the no-break marks are turned into blanks
    // here.
    std::replace(text.begin(), text.end(), kGlue, ' ');
    return name + text;
}

std::string finishedText(const protocol::FinishedFile& file, bool sending,
                         std::optional<milliseconds> elapsed,
                         std::optional<std::chrono::seconds> timedOutAfter, std::uint64_t moved,
                         bool movedBefore, const LineFindings& findings) {
    // A time-out value may be present while the file ended some other way; only a local abort is
    // described as timed out.
    const bool timedOut = timedOutAfter && file.outcome == protocol::Outcome::LocalAbort;
    std::string text;
    // A cause that names what it concerns stands alone when no file was named.
    if (!file.name.empty() || file.cause.empty()) {
        text = (file.name.empty() ? std::string(kNoFileYet) : plainName(file.name)) + "  ";
    }
    text += outcomeText(file, sending, timedOut ? timedOutAfter : std::nullopt);
    // A file that failed before any byte counted has no figures worth showing, so the line ends
    // with the error.
    if (file.outcome == protocol::Outcome::FileError && file.bytes == 0) {
        return wrappedLines(text);
    }
    text += ": " + figures(file.bytes, file.repeats) + std::string(bytesWord(file.bytes));
    if (elapsed) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "  %.1f%cs",
                      static_cast<double>(elapsed->count()) / 1000.0, kGlue);
        text += seconds;
        // Zero elapsed time would divide by zero, and zero moved bytes would show a meaningless
        // rate. 9600 bytes in 10000 ms give 9600 * 1000 / 10000 = 960 B/s.
        if (elapsed->count() > 0 && moved > 0) {
            text += rateText(
                static_cast<double>(moved) * 1000.0 / static_cast<double>(elapsed->count()), kGlue);
        }
    }
    if (file.outcome == protocol::Outcome::Delivered) {
        // For a look at the other end's: the same value there, or the file differs.
        text += std::string("  crc32") + kGlue + protocol::crc32Text(file.crc);
    }
    if (keptIncomplete(file, sending)) {
        const std::uint64_t blocks = (file.bytes + kBlockBytes - 1) / kBlockBytes;
        text += "\n  kept " + std::to_string(blocks) + (blocks == 1 ? " block" : " blocks") +
                " under " + plainName(file.name) + ", the file is incomplete";
    }
    if (timedOut) {
        text += "\n" + likelyCauses(movedBefore || file.bytes > 0, sending, findings);
    }
    return wrappedLines(text);
}

// An empty result tells the caller to write no note. Only a delivered file with a known role gets
// one.
std::string traceNote(const protocol::FinishedFile& file) {
    if (file.outcome != protocol::Outcome::Delivered || file.role == Role::None) {
        return {};
    }
    const std::uint64_t blocks = (file.bytes + kBlockBytes - 1) / kBlockBytes;
    return "file " + plainName(file.name) +
           (file.role == Role::Sending ? " sent: " : " received: ") + std::to_string(blocks) +
           (blocks == 1 ? " block" : " blocks") + ", crc32 " + protocol::crc32Text(file.crc);
}

// Endings already in the list are taken as reported, and stamps are counted from that point. With
// two earlier endings, the next file has index 2 in endings_ and stamp index 2 - 2 = 0. The
// progress, endings and clock are held by reference and must outlive this object.
ProgressLine::ProgressLine(const protocol::TransferProgress& progress,
                           const protocol::TransferEndings& endings, console::Clock& clock,
                           bool sending, bool live, bool list, TimedOut timedOut,
                           StoredLength storedLength, Findings findings)
    : progress_(progress),
      endings_(endings),
      clock_(clock),
      sending_(sending),
      live_(live),
      list_(list),
      timedOut_(std::move(timedOut)),
      storedLength_(std::move(storedLength)),
      findings_(std::move(findings)),
      reported_(endings.files.size()),
      firstReported_(endings.files.size()),
      lastDraw_(clock.now()) {}

// Must be called once for each new ending and in their order, because update finds a stamp by
// position alone. The stored length is asked for only when a file was received and delivered.
void ProgressLine::ended(const protocol::FinishedFile& file) {
    Stamp stamp{clock_.now(), std::nullopt};
    if (!sending_ && file.outcome == protocol::Outcome::Delivered && storedLength_) {
        stamp.stored = storedLength_(file);
    }
    stamps_.push_back(stamp);
}

void ProgressLine::update() {
    const auto now = clock_.now();
    while (reported_ < endings_.files.size()) {
        // A copy, since the byte count may be replaced below while the published ending has to
        // stay as it is.
        protocol::FinishedFile file = endings_.files[reported_];
        // Timed from the first block accepted to the file's last answer, as it was stamped:
        // a receiver's wait for its partner and its linger after the last ACK are no part.
        const std::size_t stamp = reported_ - firstReported_;
        // An ending without a stamp is timed to this look instead.
        const auto end = stamp < stamps_.size() ? stamps_[stamp].at : now;
        // The clock starts when the first block is accepted, so that block's bytes are left out of
        // the rate.
        std::uint64_t moved = file.bytes - file.firstBytes;
        if (stamp < stamps_.size() && stamps_[stamp].stored) {
            // The bytes as stored: the padding removed (--strip-padding) is not counted.
            file.bytes = *stamps_[stamp].stored;
            // Keeps the rate from counting more bytes than the line reports: 1024 received with a
            // first block of 128 make 896 moved, but a stored length of 500 lowers that to 500.
            moved = std::min(moved, file.bytes);
        }
        ++reported_;
        const auto elapsed =
            file.firstAt ? std::optional<milliseconds>(
                               std::chrono::duration_cast<milliseconds>(end - *file.firstAt))
                         : std::nullopt;
        draw(finishedText(file, sending_, elapsed, timedOut_ ? timedOut_() : std::nullopt, moved,
                          movedBefore_, findings_ ? findings_() : LineFindings{}),
             true);
        // Set after the line is drawn, so that finishedText is told of earlier files only; it
        // looks at this file's bytes itself.
        movedBefore_ = movedBefore_ || file.bytes > 0;
        if (list_ && file.outcome == protocol::Outcome::Delivered) {
            const auto failure = writeStandardOutput(plainName(file.name) + "\n");
            // Only the first failure is kept, yet later names are still tried.
            if (failure && !outputFailure_) {
                outputFailure_ = failure;
            }
        }
        seen_ = Seen::Ended;
    }
    // Seeing no role is what leaves the Ended state, so that the next file can get a live line.
    if (progress_.role == Role::None) {
        seen_ = Seen::Idle;
        return;
    }
    // The ends may still publish the file just reported; drawing it again would put a live line
    // below its final one.
    if (seen_ == Seen::Ended) {
        return;
    }
    if (seen_ == Seen::Idle) {
        seen_ = Seen::OnLine;
    }
    if (live_ && (!drawn_ || now - lastDraw_ >= kRedrawInterval)) {
        draw(progressText(progress_, now), false);
        lastDraw_ = now;
    }
}

// Clearing drawn_ lets the next update redraw at once, without waiting for the interval. The
// notice is printed whether or not the display is live.
void ProgressLine::notice(std::string_view text) {
    if (live_ && drawn_) {
        // The unfinished progress line makes room; the next look draws it again below.
        std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }
    std::fputs(messageText(std::string(text)).c_str(), stderr);
    std::fflush(stderr);
}

// The carriage return goes back to the start of the row, and the escape sequence erases what
// follows the text, so a shorter line leaves no tail of a longer one. A final text ends its row
// and stays; when not live, texts that are not final are dropped.
void ProgressLine::draw(const std::string& text, bool final) {
    if (live_) {
        std::fprintf(stderr, "\r%s\033[K%s", text.c_str(), final ? "\n" : "");
        drawn_ = !final;
    } else if (final) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
}

}  // namespace app
