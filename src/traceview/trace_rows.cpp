/*
 * Turns the text of a wire trace back into bursts by the fixed columns it was written in.
 * readTraceRows takes the text line by line and sorts each row: heading, column titles, start of a
 * burst, or continuation of the burst before it. A row counts as hex only if readHex can rebuild
 * its text column from the bytes; a continuation that fails this test becomes a note or is dropped
 * as already known. Nothing is thrown for a malformed row: its line number goes to unreadLines
 * instead.
 */
#include "traceview/trace_rows.h"

#include <charconv>

namespace traceview {

namespace {

// The columns the writer pads to: the time, a blank, three characters of direction, a blank.
constexpr std::size_t kTimeWidth = 12;
// 12 + 1 + 3 + 1 = 17, so the hex starts at index 17, and a row blank before it continues a burst.
constexpr std::size_t kHexAt = kTimeWidth + 1 + 3 + 1;
constexpr std::size_t kHexWidth = trace::WireTrace::kBytesPerRow * 3;

// Upper case only: "4a" is not taken as a byte, which helps to tell notes from hex.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \r");
    return text.substr(first, last - first + 1);
}

// The hex column of a row, when it is one: groups of two hex digits and a sign, then blanks,
// then the bytes shown as text. A note row below a burst is text where the hex would be.
bool readHex(std::string_view row, std::vector<std::uint8_t>& bytes,
             std::vector<std::uint8_t>& marks) {
    // The shortest hex row holds one byte's two digits; this also keeps the substr below within
    // the row.
    if (row.size() < kHexAt + 2) {
        return false;
    }
    const std::string_view hex = row.substr(kHexAt, kHexWidth);
    std::vector<std::uint8_t> found;
    std::vector<std::uint8_t> signs;
    std::size_t at = 0;
    for (; at + 1 < hex.size(); at += 3) {
        const int high = hexDigit(hex[at]);
        const int low = hexDigit(hex[at + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        found.push_back(static_cast<std::uint8_t>(high * 16 + low));
        // The last byte's sign may be cut off with the row's trailing blanks; it then counts as a
        // blank, mark 0.
        const char sign = at + 2 < hex.size() ? hex[at + 2] : ' ';
        if (sign != ' ' && markOfSign(sign) == 0) {
            return false;
        }
        signs.push_back(markOfSign(sign));
    }
    // After "41" alone, at is 3 but hex has 2 characters; without the min, substr would throw.
    // Anything but blanks after the last byte means the row is not hex.
    if (found.empty() ||
        hex.substr(std::min(at, hex.size())).find_first_not_of(' ') != std::string_view::npos) {
        return false;
    }
    // A note can begin with something that looks like hex, so the bytes are shown again as the
    // writer shows them and compared with the row's own text column. Both sides are trimmed, as
    // blanks at the ends may be lost.
    std::string shown;
    for (const std::uint8_t byte : found) {
        shown += trace::shownByte(byte);
    }
    const std::string_view text =
        row.size() > kHexAt + kHexWidth + 1 ? row.substr(kHexAt + kHexWidth + 1) : "";
    if (trimmed(text) != trimmed(shown)) {
        return false;
    }
    // Appended only after every check has passed, so a refused row leaves the burst as it was, and
    // bytes and marks stay equally long.
    bytes.insert(bytes.end(), found.begin(), found.end());
    marks.insert(marks.end(), signs.begin(), signs.end());
    return true;
}

bool readTime(std::string_view column, Micros& at) {
    const std::string_view digits = trimmed(column);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole column must be the number: "12x", an empty column, an overflow and a negative time
    // all fail, and at is then left alone.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        value < 0) {
        return false;
    }
    at = Micros{value};
    return true;
}

// The names of a "=" or "!" row that the bytes give anyway (the frames, the marks) are left
// out; anything else a writer put there is kept as a note.
void keepOtherNames(std::string_view row, std::vector<std::string>& notes) {
    static constexpr std::string_view kKnown[] = {"block ",
                                                  "name frame ",
                                                  "end of batch",
                                                  "EOT",
                                                  "ACK",
                                                  "NAK",
                                                  "CAN",
                                                  "~ flipped bit",
                                                  "+ doubled",
                                                  "? garbage",
                                                  "_ dropped before it",
                                                  "- silence before it",
                                                  "| cable pulled before it"};
    // The caller has matched "= " or "! ", so two characters are there to take off.
    const char sign = row[0];
    row.remove_prefix(2);
    while (!row.empty()) {
        // Names are split at "; " in a "=" row and at ", " in a "!" row. From "! + doubled, late"
        // the first name is known by its prefix and "! late" is kept.
        const auto end = row.find(sign == '=' ? "; " : ", ");
        const std::string_view name = row.substr(0, end);
        row = end == std::string_view::npos ? std::string_view{} : row.substr(end + 2);
        bool known = false;
        for (const std::string_view prefix : kKnown) {
            known = known || name.starts_with(prefix);
        }
        if (!known) {
            notes.push_back(std::string(1, sign) + " " + std::string(name));
        }
    }
}

}  // namespace

std::uint8_t markOfSign(char sign) {
    namespace mark = trace::mark;
    switch (sign) {
        case '~':
            return mark::kFlipped;
        case '+':
            return mark::kDoubled;
        case '?':
            return mark::kGarbage;
        case '_':
            return mark::kDroppedBefore;
        case '-':
            return mark::kSilenceBefore;
        case '|':
            return mark::kPulledBefore;
        case '*':
            return mark::kFlipped | mark::kDoubled | mark::kGarbage | mark::kDroppedBefore |
                   mark::kSilenceBefore | mark::kPulledBefore;
        // A blank gives 0 as well as an unknown sign, which is why readHex tests for the blank
        // separately.
        default:
            return 0;
    }
}

TraceRows readTraceRows(std::string_view text) {
    TraceRows rows;
    bool columnsSeen = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view row = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before any row is skipped, so the numbers in unreadLines start at 1 and match
        // the file's own lines.
        ++rows.lines;
        if (!row.empty() && row.back() == '\r') {
            row.remove_suffix(1);
        }
        if (trimmed(row).empty()) {
            continue;
        }
        if (row.starts_with('#')) {
            rows.headings.emplace_back(trimmed(row.substr(1)));
            continue;
        }
        // Only the first row of column titles is skipped; a repeated one is tried as a burst and
        // ends up in unreadLines.
        if (!columnsSeen && trimmed(row).starts_with("time (us)")) {
            columnsSeen = true;
            continue;
        }
        const bool continuation = trimmed(row.substr(0, std::min(row.size(), kHexAt))).empty();
        if (!continuation) {
            Burst burst;
            // The size test comes first because it makes row[kTimeWidth] a valid index. The burst
            // is stored only if time, blank and hex all hold.
            if (row.size() > kHexAt && readTime(row.substr(0, kTimeWidth), burst.at) &&
                row[kTimeWidth] == ' ' && readHex(row, burst.bytes, burst.marks)) {
                burst.direction = std::string(trimmed(row.substr(kTimeWidth + 1, 3)));
                rows.bursts.push_back(std::move(burst));
            } else {
                rows.unreadLines.push_back(rows.lines);
            }
            continue;
        }
        if (rows.bursts.empty()) {
            rows.unreadLines.push_back(rows.lines);
            continue;
        }
        Burst& burst = rows.bursts.back();
        // Hex is tried before notes: a burst longer than one row goes on here, its bytes added to
        // the same burst.
        if (readHex(row, burst.bytes, burst.marks)) {
            continue;
        }
        const std::string_view note = trimmed(row);
        if (note.starts_with("= ") || note.starts_with("! ")) {
            keepOtherNames(note, burst.notes);
        } else if (note != "...") {
            burst.notes.emplace_back(note);
        }
    }
    return rows;
}

}  // namespace traceview
