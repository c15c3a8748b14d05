/*
 * One table holds the exit statuses with their meanings, and two functions print it, one as plain
 * help text and one as man source. Both walk the rows in table order and let shownFor pick those
 * of the front end asked for, so a changed row reaches the help and the manual together. The
 * statuses are text here, so the table and enum ExitStatus have to be kept in step by hand.
 */
#include "app/exit_status.h"

#include <array>
#include <string_view>

#include "text/word_wrap.h"

namespace app {

namespace {

// Whom a row is for. Both means the menus and the commands only; the line check and the trace view
// have rows of their own.
enum class Fronts { Menus, Commands, Both, LineCheck, TraceView };

// An empty status marks a note about the other rows, printed without a number.
struct Row {
    std::string_view status;
    Fronts fronts;
    std::string_view meaning;
};

// The size must match the rows: one row too few would leave an empty one, whose zero value reads
// as Fronts::Menus, and the menus' list would gain a blank note.
constexpr std::array<Row, 25> kRows{{
    {"0", Fronts::Menus, "the operator chose \"Exit to system\""},
    {"0", Fronts::Commands, "every file was acknowledged end to end"},
    {"1", Fronts::Both, "any other failure, such as a file that cannot be closed at exit"},
    {"2", Fronts::Menus,
     "bad usage: a bad option or value, a --trace file that cannot be created, or a terminal "
     "that cannot be used; reported before the screen starts"},
    {"2", Fronts::Commands,
     "bad usage: a bad option or value, or a --trace file that cannot be created; reported "
     "before the line is opened"},
    {"3", Fronts::Commands, "remote abort: the partner cancelled"},
    {"4", Fronts::Commands, "local abort: Ctrl-C or another signal, or a refused overwrite"},
    {"5", Fronts::Commands, "timed out (--timeout)"},
    {"6", Fronts::Commands,
     "a file or disk error, an arriving name that is no DOS name, or a received file deleted or "
     "renamed while it arrived; a batch goes on with its next file after one that cannot be "
     "opened"},
    {"7", Fronts::Menus, "the line cannot be opened"},
    {"7", Fronts::Commands,
     "the line cannot be opened, or it is lost for good (a bare /dev/pts/N whose partner went "
     "away, standard input or output closed by the terminal program)"},
    {"8", Fronts::Commands, "the receiving end lost block synchronisation"},
    {"128+N", Fronts::Menus, "ended by signal N"},
    {"", Fronts::Commands,
     "When several apply, what ended the transfer (3, 4, 5, 8) wins over a file error of a "
     "batch."},
    {"0", Fronts::LineCheck, "every byte value came back unchanged at every speed checked"},
    {"1", Fronts::LineCheck, "any other failure, such as a report that cannot be written"},
    {"2", Fronts::LineCheck,
     "bad usage: a bad option or value, or a --trace file that cannot be created; reported "
     "before the line is opened"},
    {"4", Fronts::LineCheck, "ended by Ctrl-C or another signal"},
    {"7", Fronts::LineCheck, "the line cannot be opened, or it is lost for good"},
    {"9", Fronts::LineCheck,
     "some byte values came back changed or did not come back, at one speed at least"},
    {"10", Fronts::LineCheck,
     "nothing came back at any speed: no loopback plug, no far end that echoes, or a dead "
     "line"},
    {"0", Fronts::TraceView, "the page was written"},
    {"1", Fronts::TraceView, "a file that holds no row of a wire trace"},
    {"2", Fronts::TraceView, "bad usage"},
    {"6", Fronts::TraceView, "a trace that cannot be read, or a page that cannot be written"},
}};

// For the menus this leaves 0, 1, 2, 7 and 128+N, the 1 coming from the shared row.
bool shownFor(const Row& row, FrontEnd front) {
    switch (front) {
        case FrontEnd::Menus:
            return row.fronts == Fronts::Menus || row.fronts == Fronts::Both;
        case FrontEnd::Commands:
            return row.fronts == Fronts::Commands || row.fronts == Fronts::Both;
        case FrontEnd::LineCheck:
            return row.fronts == Fronts::LineCheck;
        case FrontEnd::TraceView:
            return row.fronts == Fronts::TraceView;
    }
    return false;
}

// man's hyphen is "\-" (a plain "-" may be set as a dash), its quotes \(lq and \(rq.
std::string manText(std::string_view text) {
    std::string result;
    // A plain quote has no direction, so quotes are taken in turn, opening then closing. The count
    // starts afresh with each text, which therefore needs its quotes in pairs.
    bool quoted = false;
    for (const char c : text) {
        if (c == '-') {
            result += "\\-";
        } else if (c == '"') {
            result += quoted ? "\\(rq" : "\\(lq";
            quoted = !quoted;
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace

std::string exitStatusHelp(FrontEnd front) {
    constexpr std::size_t kIndent = 9;
    constexpr std::size_t kWidth = 79;
    std::string text = "Exit status:\n";
    for (const auto& row : kRows) {
        if (!shownFor(row, front)) {
            continue;
        }
        // A note has no status column, so its indent is just the two spaces put before it.
        if (row.status.empty()) {
            text += text::wrapped("  " + std::string(row.meaning), kWidth, 2) + "\n";
            continue;
        }
        std::string head = "  " + std::string(row.status);
        // Pads the status to the column where meanings start: "  0" gets six spaces, "  128+N"
        // two. A longer head would be cut at nine characters.
        head.resize(kIndent, ' ');
        text += text::wrapped(head + std::string(row.meaning), kWidth, kIndent) + "\n";
    }
    return text;
}

std::string exitStatusManual(FrontEnd front) {
    constexpr std::size_t kManWidth = 90;
    std::string text;
    for (const auto& row : kRows) {
        if (!shownFor(row, front)) {
            continue;
        }
        // Wrapped first and escaped after, so that the width counts the characters a reader sees
        // and not the added backslashes.
        const std::string meaning = manText(text::wrapped(row.meaning, kManWidth, 0));
        if (row.status.empty()) {
            text += ".PP\n" + meaning + "\n";
        } else {
            // .TP takes the next line, the bold status, as the tag of an indented paragraph. The
            // full stop is added here because the meanings lack one; the note above brings its
            // own.
            text += ".TP\n.B " + std::string(row.status) + "\n" + meaning + ".\n";
        }
    }
    return text;
}

}  // namespace app
