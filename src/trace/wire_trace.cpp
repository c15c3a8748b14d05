/*
 * Gathers the bytes of a serial line into bursts and writes them as rows of time, direction, hex
 * and text. record() extends the burst in hand; a new direction, a pause past the gap, a note or
 * the destructor sends it to writeBurst(), which formats it through traceRow(), adds rows for
 * frames and marks, and hands the text to put(). The first write error stays in error_, and put()
 * writes nothing from then on. A failed heading does not throw, so the owner has to look at
 * failed().
 */
#include "trace/wire_trace.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "trace/frame_names.h"
#include "trace/speed_guess.h"
#include "trace/trace_file.h"
#include "wire/byte_map.h"
#include "wire/byte_time.h"

namespace trace {

namespace {

// Indexed by the byte itself, 00h to 1Fh, so the order is fixed; shownByte() checks the range
// first.
constexpr const char* kControlNames[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

constexpr int kTimeWidth = 12;
// Two hex digits and a sign or blank a byte: 16 * 3 = 48 columns.
constexpr int kHexWidth = static_cast<int>(WireTrace::kBytesPerRow) * 3;

struct MarkSign {
    std::uint8_t bit;
    char sign;
    const char* name;
};
constexpr std::array<MarkSign, 6> kMarkSigns = {{
    {mark::kFlipped, '~', "flipped bit"},
    {mark::kDoubled, '+', "doubled"},
    {mark::kGarbage, '?', "garbage"},
    {mark::kDroppedBefore, '_', "dropped before it"},
    {mark::kSilenceBefore, '-', "silence before it"},
    {mark::kPulledBefore, '|', "cable pulled before it"},
}};

}  // namespace

char markSign(std::uint8_t marks) {
    char sign = ' ';
    for (const MarkSign& m : kMarkSigns) {
        if ((marks & m.bit) != 0) {
            // A second matching bit turns the sign into '*', which then stays: marks 5 (flipped
            // and garbage) give '~', then '*'.
            sign = sign == ' ' ? m.sign : '*';
        }
    }
    return sign;
}

namespace {

// A row in the hex column below a burst, its time and direction columns blank.
std::string noteRow(std::string_view text) {
    char head[32];
    std::snprintf(head, sizeof head, "%*s %3s ", kTimeWidth, "", "");
    return std::string(head) + std::string(text) + "\n";
}

}  // namespace

std::string marksRow(std::span<const std::uint8_t> marks) {
    std::string text;
    for (const MarkSign& m : kMarkSigns) {
        // A byte with two marks counts under both names: marks {1, 5} give "! ~ flipped bit x2, ?
        // garbage x1".
        const auto count = std::count_if(marks.begin(), marks.end(),
                                         [&](std::uint8_t b) { return (b & m.bit) != 0; });
        if (count > 0) {
            text += (text.empty() ? "! " : ", ") + std::string(1, m.sign) + " " + m.name + " x" +
                    std::to_string(count);
        }
    }
    return text;
}

std::string shownByte(std::uint8_t byte) {
    if (byte < 0x20) {
        return std::string("<") + kControlNames[byte] + ">";
    }
    if (byte == 0x7F) {
        return "<DEL>";
    }
    if (byte >= 0x80) {
        return ".";
    }
    return std::string(1, static_cast<char>(byte));
}

std::string traceRow(Micros at, std::string_view direction, std::span<const std::uint8_t> bytes,
                     std::span<const std::uint8_t> marks) {
    char head[32];
    if (direction.empty()) {
        std::snprintf(head, sizeof head, "%*s %3s ", kTimeWidth, "", "");
    } else {
        // %-3.3s pads or cuts the direction to three columns to keep the hex aligned; the copy is
        // there because a string_view need not end in a null.
        std::snprintf(head, sizeof head, "%*lld %-3.3s ", kTimeWidth,
                      static_cast<long long>(at.count()), std::string(direction).c_str());
    }
    std::string row = head;
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X%c", bytes[i],
                      i < marks.size() ? markSign(marks[i]) : ' ');
        row += hex;
        text += shownByte(bytes[i]);
    }
    // Takes at most kBytesPerRow bytes, as the subtraction is unsigned. Five bytes leave 48 - 15 =
    // 33 blanks before the text.
    row.append(static_cast<std::size_t>(kHexWidth) - bytes.size() * 3, ' ');
    return row + " " + text + "\n";
}

WireTrace::WireTrace(const std::string& path, std::string_view heading,
                     std::span<const FileId> lines)
    : file_(openTraceFile(path, lines)), path_(path) {
    char columns[160];
    std::snprintf(columns, sizeof columns, "%*s %-3s %-*s %s\n", kTimeWidth, "time (us)", "dir",
                  kHexWidth, "hex", "text");
    put("# " + std::string(heading) + "\n" + columns);
}

// What fails here has no report left to reach but standard error.
WireTrace::~WireTrace() {
    // An earlier failure could already be read from error(), so only one that arises in the last
    // write or in fclose() is printed.
    const bool failedBefore = failed();
    writeBurst();
    if (std::fclose(file_) != 0 && error_.empty()) {
        error_ = "--trace " + path_ + ": " + std::strerror(errno);
    }
    if (!failedBefore && failed()) {
        std::fprintf(stderr, "%s\n", error_.c_str());
    }
}

void WireTrace::setByteTime(ByteTime byteTime) {
    // A byte time of 0.00104 s gives a gap of 3120 us; 0 gives kShortestGap.
    gap_ = std::max(kShortestGap, std::chrono::round<Micros>(3 * byteTime));
}

void WireTrace::setLineRate(std::uint32_t bitRate) {
    setByteTime(ByteTime{wire::byteSeconds(bitRate)});
    if (bitRate != 0 && bitRate != lineRate_) {
        lineRate_ = bitRate;
        note("line speed " + std::to_string(bitRate) + " bit/s");
    }
}

void WireTrace::record(Micros at, std::string_view direction, std::span<const std::uint8_t> bytes,
                       std::span<const std::uint8_t> marks) {
    if (bytes.empty()) {
        return;
    }
    // The pause runs from the latest bytes, not from the burst's start, and one of exactly gap_
    // still joins.
    if (!burst_.empty() && (direction != direction_ || at - lastAt_ > gap_)) {
        writeBurst();
    }
    if (burst_.empty()) {
        direction_ = direction;
        burstAt_ = at;
    }
    const bool marked =
        std::any_of(marks.begin(), marks.end(), [](std::uint8_t m) { return m != 0; });
    if (marked || !marks_.empty()) {
        // marks_ stays empty until a marked byte comes, then is filled with zeros for the bytes
        // before it and for those given no mark. With 4 bytes held, 2 more marked {0, 1} make it 4
        // zeros, then 0, 1. This must precede the insert into burst_, whose size is still the old
        // one here.
        marks_.resize(burst_.size());
        marks_.insert(marks_.end(), marks.begin(), marks.end());
        marks_.resize(burst_.size() + bytes.size());
    }
    burst_.insert(burst_.end(), bytes.begin(), bytes.end());
    lastAt_ = at;
}

void WireTrace::idle(Micros at) {
    if (!burst_.empty() && at - lastAt_ > gap_) {
        writeBurst();
    }
}

void WireTrace::note(std::string_view text) {
    writeBurst();
    put(noteRow("= " + std::string(text)));
}

Micros WireTrace::dueAt() const {
    // The extra microsecond matches the strict comparison in idle(): with lastAt_ 10000 and a gap
    // of 2000, 12000 still holds the burst and 12001 writes it.
    return burst_.empty() ? Micros::max() : lastAt_ + gap_ + Micros{1};
}

void WireTrace::writeBurst() {
    if (burst_.empty()) {
        return;
    }
    std::string rows;
    const std::span<const std::uint8_t> all(burst_);
    // Either empty or as long as the burst, which keeps the subspans below in range.
    const std::span<const std::uint8_t> marks(marks_);
    for (std::size_t at = 0; at < all.size(); at += kBytesPerRow) {
        const std::size_t count = std::min(kBytesPerRow, all.size() - at);
        rows += traceRow(burstAt_, at == 0 ? std::string_view(direction_) : std::string_view(),
                         all.subspan(at, count), marks.empty() ? marks : marks.subspan(at, count));
    }
    if (const std::string names = frameNames(all); !names.empty()) {
        rows += noteRow("= " + names);
    } else if (direction_ == "RX" && all.size() <= kLongestMisreadReply) {
        if (const std::string guess = speedGuessWords(all[0], lineRate_); !guess.empty()) {
            rows += noteRow("= RX " + wire::hexByte(all[0]) + ": " + guess);
        }
    }
    if (const std::string faults = marksRow(marks); !faults.empty()) {
        rows += noteRow(faults);
    }
    // The spans above look into these vectors, so they are cleared only once the rows are built.
    // The burst is gone even if put() fails; it is not tried again.
    burst_.clear();
    marks_.clear();
    put(rows);
}

void WireTrace::put(const std::string& text) {
    if (failed()) {
        return;
    }
    // The flush lets a reader follow the trace as it grows and brings a write error out here
    // rather than at the close.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        error_ = "--trace " + path_ + ": " + std::strerror(errno);
    }
}

}  // namespace trace
