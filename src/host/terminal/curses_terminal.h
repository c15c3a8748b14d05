#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "console/terminal.h"
#include "host/services/waiter.h"

struct screen;  // ncurses' SCREEN

namespace host {

// Why the terminal could not be taken over, in one line.
struct TerminalError {
    std::string message;
};

// Shows the screen model in the terminal the program runs in, through ncurses, and reads its
// keys raw as PC keys. Destroying it leaves the terminal exactly as it was found.
class CursesTerminal : public console::Terminal {
  public:
    // Throws TerminalError when standard input and output are not a terminal.
    explicit CursesTerminal(Waiter& waiter);
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    void show(const console::Screen& screen) override;
    void showNow(const console::Screen& screen) override;
    std::optional<console::Key> pollKey() override;

    // A line below the 80x25 screen (when the terminal has room for it) and the window title.
    void setStatus(const std::string& status);
    // Where the status comes from while the program runs: asked at most every
    // kStatusInterval, when the terminal is next looked at or drawn.
    void setStatusSource(std::function<std::string()> source);

  private:
    static constexpr std::chrono::milliseconds kDrawInterval{30};
    static constexpr std::chrono::milliseconds kBusyDrawInterval{250};
    // Each look at the keyboard is a system call; the waiter's spin between its blocking
    // waits needs no more than one look in this time, and one after a block that a key ended
    // (a key that comes while the program spins ends its next block at once).
    static constexpr std::chrono::microseconds kLookInterval{20'000};
    // Between looks through curses, which also notice a resized window, the keyboard is
    // looked at with one poll() only.
    static constexpr std::chrono::milliseconds kCursesLookInterval{200};
    static constexpr std::chrono::milliseconds kStatusInterval{250};
    // How long a terminal asked to grow has to do it: a window that can grow has its new size
    // well within this; one that cannot never answers.
    static constexpr std::chrono::milliseconds kGrowWait{750};

    void askToGrow();
    void giveBackSize();
    // Whether the terminal holds the whole screen, and whether it holds its 24-row form.
    bool holdsScreen() const;
    bool holdsShortForm() const;
    void refreshStatus();
    // When the screen or the status line is next to be drawn without any input.
    std::chrono::steady_clock::time_point nextDraw() const;
    bool pending() const;
    void draw();
    void drawModel();
    void drawTooSmall();
    void forgetDrawnRows();
    void ringNewBells();
    void setTitle(const std::string& title);
    std::optional<console::Key> translate(int ch);
    console::Key escapeSequence();

    Waiter& waiter_;
    termios saved_{};
    ::screen* curses_ = nullptr;
    bool titleStack_ = false;
    // The size the terminal had when it was asked to grow, and the size asked for: the first is
    // given back at the end while the window has the second.
    std::optional<std::pair<int, int>> sizeFound_;
    std::pair<int, int> sizeAsked_{};
    bool shortForm_ = false;  // the operator took the 24-row form

    const console::Screen* model_ = nullptr;
    std::uint64_t drawnGeneration_ = 0;
    int rungBells_ = 0;
    std::chrono::steady_clock::time_point lastLook_{};
    std::uint64_t lookedAfter_ = 0;  // the waiter's blocks at the last look
    std::chrono::steady_clock::time_point lastCursesLook_{};
    bool mayHoldKeys_ = false;  // curses may have read ahead what its last getch() left
    bool stale_ = true;         // layout or status changed: draw even when the model did not
    std::chrono::steady_clock::time_point lastDraw_{};
    // The rows as curses holds them since the last draw of the model: a row that did not change
    // is not given to curses again. Emptied when curses' screen was cleared or resized.
    std::array<std::string, console::kRows> drawnRows_;
    std::string status_;
    std::function<std::string()> statusSource_;
    std::chrono::steady_clock::time_point lastStatus_{};
    bool statusMoving_ = false;  // it changed when it was last asked
    // Last, so that they are taken off before anything they draw with goes.
    std::optional<Waiter::Hook> beforeBlock_;
    std::optional<Waiter::Hook> deadline_;
    std::optional<Waiter::Hook> beforeSleep_;
};

}  // namespace host
