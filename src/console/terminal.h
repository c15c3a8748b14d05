#pragma once

#include <optional>

#include "console/key.h"
#include "console/screen.h"

namespace console {

// Where the screen model is shown and keys come from: ncurses in the program, a script in tests.
class Terminal {
  public:
    virtual ~Terminal() = default;
    // Called whenever the program is about to wait for a key or pause; shows the model
    // if it changed since it was last shown (and rings the bells written since).
    virtual void show(const Screen& screen) = 0;
    // Shows the model now, whatever pace the drawing keeps: the last screen before the terminal
    // is given back.
    virtual void showNow(const Screen& screen) { show(screen); }
    // One poll of the keyboard; never waits.
    virtual std::optional<Key> pollKey() = 0;
};

}  // namespace console
