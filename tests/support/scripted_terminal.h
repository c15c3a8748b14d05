#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace testing_support {

// Thrown when the program keeps polling for keys after the script ran out, so that a test of
// a loop that waits for a key fails instead of hanging.
struct ScriptExhausted {};

// Draws the screen in its 24-row form, as a terminal one row short shows it, and compares it
// with the whole screen: the same rows in the same order, one of them left out, the cursor's row
// shown, no blank row below the one left out, and that row blank, or the top row of a screen
// whose text scrolled through every row (its title line gone). What is wrong is returned in
// words.
std::string shortFormFault(const console::Screen& screen);

// A keyboard that plays a script of keys and shows nothing. A key may wait for a condition
// (for example, for a text to appear on the screen) before it is handed out.
class ScriptedTerminal : public console::Terminal {
  public:
    static constexpr long kPatience = 2'000'000;

    // Every screen shown is drawn in both forms, whole and in 24 rows, and the two compared.
    void show(const console::Screen& screen) override;
    std::optional<console::Key> pollKey() override;

    void press(console::Key key, std::function<bool()> when = {});
    void press(char c) { press(console::charKey(c)); }
    // Types each character, then Enter.
    void typeLine(std::string_view text);
    bool scriptDone() const { return script_.empty(); }
    int shows() const { return shows_; }

    // Sees the screen each time the program shows it, e.g. at the start of a pause.
    std::function<void(const console::Screen&)> onShow;

  private:
    struct Step {
        console::Key key;
        std::function<bool()> when;
    };
    std::deque<Step> script_;
    long idle_ = 0;
    int shows_ = 0;
};

}  // namespace testing_support
