/*
 * Plays the scripted keys strictly in order, giving up after too many polls in a row without one.
 */
#include "support/scripted_terminal.h"

namespace testing_support {

std::optional<console::Key> ScriptedTerminal::pollKey() {
    // A front key whose condition is still false holds back the keys behind it.
    if (!script_.empty() && (!script_.front().when || script_.front().when())) {
        auto key = script_.front().key;
        script_.pop_front();
        idle_ = 0;
        return key;
    }
    if (++idle_ > kPatience) {
        throw ScriptExhausted{};
    }
    return std::nullopt;
}

void ScriptedTerminal::press(console::Key key, std::function<bool()> when) {
    script_.push_back({key, std::move(when)});
}

void ScriptedTerminal::typeLine(std::string_view text) {
    for (char c : text) {
        press(c);
    }
    press(console::charKey(static_cast<char>(console::kEnter)));
}

}  // namespace testing_support
