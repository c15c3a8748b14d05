#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "console/key.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace console {

// The length of a counted pause: so many turns of the PC's delay loop. How long one turn takes
// is the host's to say (the pause step), so a pause is no time until it is given one.
struct PauseSteps {
    long count;
};

constexpr std::chrono::microseconds operator*(PauseSteps steps, std::chrono::microseconds step) {
    return steps.count * step;
}

inline constexpr PauseSteps kStandardPause{100'000};
inline constexpr PauseSteps kLongPause{300'000};
inline constexpr PauseSteps kExitPause{60'000};

// The console services every screen is drawn with: the screen model, the keyboard and the
// counted pauses.
class Console {
  public:
    // `pauseStep`: how long one step of a counted pause lasts.
    Console(Terminal& terminal, Clock& clock, std::chrono::microseconds pauseStep);

    void clear() { screen_.clear(); }
    void place(int row, int col) { screen_.place(row, col); }
    void write(std::string_view text, bool endLine = false) { screen_.write(text, endLine); }
    void writeNumber(double value, bool endLine = false) { screen_.writeNumber(value, endLine); }
    void endLine() { screen_.endLine(); }
    void bell() { screen_.bell(); }
    // 79 blanks, no line end: wipes a row but its last cell.
    void writeBlankLine() { screen_.write(std::string(79, ' ')); }
    char cell(int row, int col) const { return screen_.cell(row, col); }

    // Shows the screen at once: nothing waits after it.
    void showNow() { terminal_.showNow(screen_); }
    // Polls the keyboard once; shows the screen first if it changed.
    std::optional<Key> readKey();
    // Polls the keyboard once: true for Escape, the transfers' cancel key; any other key is
    // dropped.
    bool escapePressed();
    // Polls until a key comes.
    Key waitKey();
    // Writes "? ", reads an edited line, applies the quote and comma rules
    // ("?Redo from start") and returns the result.
    std::string typedLine();

    void pause(PauseSteps steps);
    void standardPause() { pause(kStandardPause); }
    void longPause() { pause(kLongPause); }
    void exitPause() { pause(kExitPause); }

    const Screen& screen() const { return screen_; }
    Terminal& terminal() { return terminal_; }
    Clock& clock() { return clock_; }

  private:
    std::string editLine();
    void eraseBack();

    Terminal& terminal_;
    Clock& clock_;
    std::chrono::microseconds pauseStep_;
    Screen screen_;
};

}  // namespace console
