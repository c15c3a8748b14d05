#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/key.h"

namespace host {

// Terminal input turned into PC keys (pure). An escape sequence is one key press, whether the
// terminal description knows it or not: a known one becomes its PC extended key, any other the
// extended key with scan code 0, which every menu rejects.

// The keys of the PC keyboard that have extended codes, before any modifier.
enum class BaseKey { Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete, Centre };

// Modifiers as terminals number them in sequences: 1 + Shift 1, Alt 2, Ctrl 4.
struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;

    static Modifiers fromParameter(int parameter);
};

// The PC extended key of a cursor or editing key, or of function key F1..F12.
console::Key extendedFor(BaseKey key, Modifiers modifiers);
console::Key functionKey(int number, Modifiers modifiers);

// The function keys as terminal descriptions number them: F1..F12, then with Shift (F13..F24),
// Ctrl (F25..F36), Ctrl-Shift (F37..F48) and Alt (F49..F60).
console::Key numberedFunctionKey(int n);

// Where a sequence stands, given the bytes after its ESC.
enum class Sequence { Incomplete, Complete };
Sequence sequenceState(std::string_view afterEscape);

// The key of a complete sequence (or of one cut short: scan code 0). An empty one is Escape.
console::Key sequenceKey(std::string_view afterEscape);

// The key of a terminal description's name for a modified key ("kLFT5": Ctrl-Left), if it is one.
std::optional<console::Key> namedKey(std::string_view name);

}  // namespace host
