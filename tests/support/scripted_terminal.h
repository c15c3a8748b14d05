#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "console/terminal.h"

namespace testing_support {

// Thrown when the program keeps polling for keys after the script ran out, so that a test of
// a loop that waits for a key fails instead of hanging.
struct ScriptExhausted {};

// A keyboard that plays a script of keys and shows nothing. A key may wait for a condition
// (for example, for a text to appear on the screen) before it is handed out.
class ScriptedTerminal : public console::Terminal {
  public:
    static constexpr long kPatience = 2'000'000;

    void show(const console::Screen& screen) override {
        ++shows_;
        if (onShow) {
            onShow(screen);
        }
    }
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
