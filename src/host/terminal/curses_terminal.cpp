#include "host/terminal/curses_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>

#define NCURSES_NOMACROS
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/short_form.h"
#include "host/terminal/size_notice.h"
#include "host/terminal/terminal_keys.h"

namespace host {

namespace {

using console::extendedKey;
using console::Key;

constexpr int kEscapeDelayMs = 50;

struct ScanCode {
    int curses;
    std::uint8_t scan;
};

// PC scan codes of the cursor and editing keys.
constexpr ScanCode kEditingKeys[] = {
    {KEY_UP, 0x48},   {KEY_DOWN, 0x50}, {KEY_LEFT, 0x4B},  {KEY_RIGHT, 0x4D},
    {KEY_HOME, 0x47}, {KEY_END, 0x4F},  {KEY_PPAGE, 0x49}, {KEY_NPAGE, 0x51},
    {KEY_IC, 0x52},   {KEY_DC, 0x53},   {KEY_A1, 0x47},    {KEY_A3, 0x49},
    {KEY_B2, 0x4C},   {KEY_C1, 0x4F},   {KEY_C3, 0x51},    {KEY_BTAB, 0x0F},
};

bool titleTerminal() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) {
        return false;
    }
    const std::string_view name = term;
    for (std::string_view family :
         {"xterm", "screen", "tmux", "rxvt", "alacritty", "kitty", "foot"}) {
        if (name.starts_with(family)) {
            return true;
        }
    }
    return false;
}

void writeRaw(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

chtype shown(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F ? byte : '?';
}

}  // namespace

CursesTerminal::CursesTerminal(Waiter& waiter) : waiter_(waiter) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO) ||
        ::tcgetattr(STDIN_FILENO, &saved_) != 0) {
        throw TerminalError{"the standard input and output must be a terminal"};
    }
    curses_ = ::newterm(nullptr, stdout, stdin);
    if (curses_ == nullptr) {
        throw TerminalError{"cannot use this terminal (is TERM set?)"};
    }
    ::set_term(curses_);
    ::cbreak();  // keeps ISIG, so Ctrl-C still raises SIGINT
    ::noecho();
    ::nonl();
    ::keypad(stdscr, TRUE);
    ::nodelay(stdscr, TRUE);
    ::meta(stdscr, TRUE);
    ::set_escdelay(kEscapeDelayMs);
    termios mode{};
    if (::tcgetattr(STDIN_FILENO, &mode) == 0) {
        mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);  // Ctrl-S must not freeze the screen
        ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        ::def_prog_mode();
    }
    askToGrow();
    titleStack_ = titleTerminal();
    if (titleStack_) {
        writeRaw("\033[22;0t");  // keep the window title to give it back
    }
    // A transfer blocks for every reply: the screen is drawn then only as often as show()
    // draws it, and the blocks that follow bring the last change within a few tens of ms.
    beforeBlock_.emplace(waiter_.addBeforeBlock([this] {
        refreshStatus();
        if (pending() && waiter_.now() - lastDraw_ >= kDrawInterval) {
            draw();
        }
    }));
    deadline_.emplace(waiter_.addDeadline([this] { return nextDraw(); }));
    beforeSleep_.emplace(waiter_.addBeforeSleep([this] {
        refreshStatus();
        if (pending()) {
            draw();
        }
    }));
}

CursesTerminal::~CursesTerminal() {
    ::endwin();
    ::delscreen(curses_);
    if (titleStack_) {
        writeRaw("\033[23;0t");
    }
    giveBackSize();
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
}

namespace {

// The window's size in rows and columns, as the kernel has it now (curses learns of a change
// only at its next look at the keyboard).
std::optional<std::pair<int, int>> windowSize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return std::nullopt;
    }
    return std::pair<int, int>{size.ws_row, size.ws_col};
}

}  // namespace

// A window too small for the screen is asked to grow, as xterm's window operation does it; the
// program goes on once it has, or after a short wait at the size it has.
void CursesTerminal::askToGrow() {
    if (holdsScreen()) {
        return;
    }
    sizeFound_ = {LINES, COLS};
    sizeAsked_ = {std::max(LINES, console::kRows), std::max(COLS, console::kCols)};
    writeRaw("\033[8;" + std::to_string(sizeAsked_.first) + ";" +
             std::to_string(sizeAsked_.second) + "t");
    const auto deadline = waiter_.now() + kGrowWait;
    while (waiter_.now() < deadline) {
        ::poll(nullptr, 0, 20);
        const auto size = windowSize();
        if (size && size->first >= console::kRows && size->second >= console::kCols) {
            ::resize_term(size->first, size->second);
            return;
        }
    }
}

// A window that grew as asked (in time or later) gets its size back, unless the operator has
// resized it since.
void CursesTerminal::giveBackSize() {
    if (sizeFound_ && windowSize() == sizeAsked_) {
        writeRaw("\033[8;" + std::to_string(sizeFound_->first) + ";" +
                 std::to_string(sizeFound_->second) + "t");
    }
}

bool CursesTerminal::holdsScreen() const {
    return LINES >= console::kRows && COLS >= console::kCols;
}

bool CursesTerminal::holdsShortForm() const {
    return shortForm_ && LINES >= console::kShortRows && COLS >= console::kCols;
}

void CursesTerminal::setStatus(const std::string& status) {
    status_ = status;
    stale_ = true;
    setTitle(status.empty() ? "tavren" : "tavren - " + status);
}

void CursesTerminal::setStatusSource(std::function<std::string()> source) {
    statusSource_ = std::move(source);
    lastStatus_ = {};
    refreshStatus();
}

void CursesTerminal::refreshStatus() {
    if (!statusSource_) {
        return;
    }
    const auto now = waiter_.now();
    if (now - lastStatus_ < kStatusInterval) {
        return;
    }
    lastStatus_ = now;
    std::string status = statusSource_();
    // A status that changed may go on changing (a transfer's rate) and is asked again in
    // time; one that stood still changes only with what wakes the program anyway.
    statusMoving_ = status != status_;
    if (statusMoving_) {
        setStatus(status);
    }
}

std::chrono::steady_clock::time_point CursesTerminal::nextDraw() const {
    auto next = std::chrono::steady_clock::time_point::max();
    if (statusSource_ && statusMoving_) {
        next = lastStatus_ + kStatusInterval;
    }
    if (pending()) {
        next = std::min(next, lastDraw_ + kDrawInterval);
    }
    return next;
}

void CursesTerminal::setTitle(const std::string& title) {
    if (titleStack_) {
        writeRaw("\033]0;" + title + "\007");
    }
}

bool CursesTerminal::pending() const {
    return model_ != nullptr &&
           (stale_ || model_->generation() != drawnGeneration_ || model_->bells() != rungBells_);
}

// Called for every poll of a transfer loop too, between a frame's last byte and the answer to
// it: the drawing is left to the waiter's hooks, which draw before the process blocks, once the
// answer is on its way. Only a loop that has not blocked for a long time draws here.
void CursesTerminal::show(const console::Screen& screen) {
    if (model_ != &screen) {
        model_ = &screen;
        stale_ = true;
    }
    refreshStatus();
    if (pending() && waiter_.now() - lastDraw_ >= kBusyDrawInterval) {
        draw();
    }
}

void CursesTerminal::showNow(const console::Screen& screen) {
    model_ = &screen;
    stale_ = true;
    draw();
}

void CursesTerminal::draw() {
    if (holdsScreen() || holdsShortForm()) {
        drawModel();
    } else {
        drawTooSmall();
    }
    ringNewBells();
    drawnGeneration_ = model_->generation();
    stale_ = false;
    lastDraw_ = waiter_.now();
}

// The whole screen, or on a terminal one row short its 24-row form; a terminal row that shows
// what it showed at the last draw is not given to curses again.
void CursesTerminal::drawModel() {
    const std::vector<int> rows = console::rowsShown(*model_, LINES);
    int cursorRow = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = rows[i];
        if (r == model_->row()) {
            cursorRow = static_cast<int>(i);
        }
        std::string text = model_->rowText(r);
        auto& drawn = drawnRows_[i];
        if (text == drawn) {
            continue;
        }
        ::move(static_cast<int>(i), 0);
        for (char c : text) {
            ::addch(shown(c));  // the very last cell reports ERR but is drawn
        }
        drawn = std::move(text);
    }
    if (LINES > console::kRows) {
        ::move(console::kRows, 0);
        ::clrtobot();
        ::addnstr(status_.c_str(), std::min<int>(COLS, static_cast<int>(status_.size())));
    }
    ::move(cursorRow, std::min(model_->col(), console::kCols) - 1);
    ::curs_set(1);
    ::refresh();
}

void CursesTerminal::forgetDrawnRows() {
    for (auto& row : drawnRows_) {
        row.clear();
    }
}

void CursesTerminal::drawTooSmall() {
    ::erase();
    forgetDrawnRows();
    ::curs_set(0);
    const bool offer = LINES >= console::kShortRows && COLS >= console::kCols;
    const std::vector<std::string> lines = sizeNotice(COLS, LINES, offer);
    for (int i = 0; i < static_cast<int>(lines.size()) && i < LINES; ++i) {
        ::mvaddnstr(i, 0, lines[static_cast<std::size_t>(i)].c_str(), COLS);
    }
    ::refresh();
}

// Every bad key rings: a row of them rings as many times.
void CursesTerminal::ringNewBells() {
    const int fresh = model_->bells() - rungBells_;
    for (int i = 0; i < fresh; ++i) {
        ::beep();
    }
    rungBells_ = model_->bells();
}

std::optional<console::Key> CursesTerminal::pollKey() {
    const auto now = waiter_.now();
    const bool keyCame = waiter_.blocks() != lookedAfter_ && waiter_.wokeBy(STDIN_FILENO);
    if (now - lastLook_ < kLookInterval && !keyCame) {
        waiter_.emptyPoll(STDIN_FILENO);
        return std::nullopt;
    }
    lastLook_ = now;
    lookedAfter_ = waiter_.blocks();
    if (!mayHoldKeys_ && now - lastCursesLook_ < kCursesLookInterval) {
        pollfd keyboard{STDIN_FILENO, POLLIN, 0};
        if (::poll(&keyboard, 1, 0) == 0) {
            waiter_.emptyPoll(STDIN_FILENO);
            return std::nullopt;
        }
    }
    lastCursesLook_ = now;
    const int ch = ::getch();
    mayHoldKeys_ = ch != ERR;
    if (ch == ERR) {
        waiter_.emptyPoll(STDIN_FILENO);
        return std::nullopt;
    }
    if (ch == KEY_RESIZE) {
        stale_ = true;
        ::clearok(curscr, TRUE);
        forgetDrawnRows();
        if (model_ != nullptr) {
            draw();
        }
        waiter_.emptyPoll(STDIN_FILENO);
        return std::nullopt;
    }
    waiter_.gotInput();
    lastLook_ = {};  // keys typed ahead come one per poll
    const auto key = translate(ch);
    if (holdsScreen() || holdsShortForm()) {
        return key;
    }
    // The operator cannot see what a key would do while the notice stands; only the 24-row
    // form it offers is taken.
    if (key && key->code == console::kEnter && LINES >= console::kShortRows &&
        COLS >= console::kCols) {
        shortForm_ = true;
        ::erase();
        forgetDrawnRows();
        if (model_ != nullptr) {
            draw();
        }
    }
    return std::nullopt;
}

// An ESC and what follows it is one key: the sequence is read to its end, through a short
// wait when it stops in the middle. Curses has waited for more after a lone ESC already.
console::Key CursesTerminal::escapeSequence() {
    std::string after;
    while (sequenceState(after) == Sequence::Incomplete) {
        int next = ::getch();
        if (next == ERR && !after.empty()) {
            pollfd keyboard{STDIN_FILENO, POLLIN, 0};
            ::poll(&keyboard, 1, kEscapeDelayMs);
            next = ::getch();
        }
        if (next == ERR) {
            break;
        }
        if (next > 0xFF) {
            return extendedKey(0);  // Alt with a key curses knows
        }
        after.push_back(static_cast<char>(next));
    }
    if (after == "\033") {
        // Escape twice.
        ::ungetch(console::kEscape);
        mayHoldKeys_ = true;
        after.clear();
    }
    return sequenceKey(after);
}

std::optional<console::Key> CursesTerminal::translate(int ch) {
    switch (ch) {
        case console::kEscape:
            return escapeSequence();
        case '\r':
        case '\n':
        case KEY_ENTER:
            return console::charKey(static_cast<char>(console::kEnter));
        case KEY_BACKSPACE:
        case 127:
        case 8:
            return console::charKey(static_cast<char>(console::kBackspace));
        default:
            break;
    }
    if (ch >= 0xC0 && ch < 0xF8) {
        // One UTF-8 character is one key press: its continuation bytes go with it.
        const int continuations = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : 1;
        for (int i = 0; i < continuations; ++i) {
            const int next = ::getch();
            if (next < 0x80 || next > 0xBF) {
                if (next != ERR) {
                    ::ungetch(next);
                }
                break;
            }
        }
    }
    if (ch >= 0 && ch < 256) {
        return Key{static_cast<std::uint8_t>(ch), 0};
    }
    if (ch >= KEY_F(1) && ch <= KEY_F(60)) {
        return numberedFunctionKey(ch - KEY_F(0));
    }
    for (const ScanCode& key : kEditingKeys) {
        if (key.curses == ch) {
            return extendedKey(key.scan);
        }
    }
    if (const char* name = ::keyname(ch); name != nullptr) {
        if (const auto key = namedKey(name)) {
            return *key;
        }
    }
    return extendedKey(0);  // some other special key: still a key the menus answer
}

}  // namespace host
