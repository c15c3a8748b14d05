/*
 * Turns what a terminal sends for a key into the PC's key codes, without any state of its own. A
 * reader collects the bytes after an ESC until sequenceState() calls them complete, then
 * sequenceKey() decodes them: Escape alone, Alt with a character, or a CSI or SS3 sequence. Keys
 * that curses has already recognised come in through numberedFunctionKey() and namedKey() instead.
 * These routes meet in extendedFor() and functionKey(), which pick the scan code for the modifiers
 * held.
 */
#include "host/terminal/terminal_keys.h"

#include <array>
#include <charconv>
#include <utility>

namespace host {

namespace {

using console::extendedKey;
using console::Key;

constexpr Key kUnknown{0, 0};

// One scan code for each modifier state; 0 marks a combination that has no code, as Alt with
// Centre.
struct BaseCodes {
    BaseKey key;
    std::uint8_t plain, ctrl, alt;
};

// PC scan codes; with Shift the grey keys give their plain codes.
constexpr std::array<BaseCodes, 11> kBaseCodes{{
    {BaseKey::Up, 0x48, 0x8D, 0x98},
    {BaseKey::Down, 0x50, 0x91, 0xA0},
    {BaseKey::Left, 0x4B, 0x73, 0x9B},
    {BaseKey::Right, 0x4D, 0x74, 0x9D},
    {BaseKey::Home, 0x47, 0x77, 0x97},
    {BaseKey::End, 0x4F, 0x75, 0x9F},
    {BaseKey::PageUp, 0x49, 0x84, 0x99},
    {BaseKey::PageDown, 0x51, 0x76, 0xA1},
    {BaseKey::Insert, 0x52, 0x92, 0xA2},
    {BaseKey::Delete, 0x53, 0x93, 0xA3},
    {BaseKey::Centre, 0x4C, 0x8F, 0},
}};

// The introducers '[' and 'O' lie in this range too, so callers must test only the bytes that
// follow them.
bool isFinal(char c) {
    return c >= 0x40 && c <= 0x7E;
}
bool isParameterOrIntermediate(char c) {
    return c >= 0x20 && c <= 0x3F;
}

// The numbers of a sequence's parameters ("1;5": 1 and 5); missing ones are 1.
std::pair<int, int> parameters(std::string_view text) {
    // ";5" gives 1 and 5, and "15" gives 15 and 1. A part that is not wholly a number, such as
    // "?25", or one that overflows an int becomes -1, which the caller rejects. Parameters after
    // the second are ignored.
    int values[2] = {1, 1};
    for (int i = 0; i < 2 && !text.empty(); ++i) {
        const auto semicolon = text.find(';');
        const std::string_view part = text.substr(0, semicolon);
        if (!part.empty()) {
            int value = 0;
            const auto [end, error] =
                std::from_chars(part.data(), part.data() + part.size(), value);
            values[i] = error == std::errc{} && end == part.data() + part.size() ? value : -1;
        }
        text =
            semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
    }
    return {values[0], values[1]};
}

std::optional<BaseKey> letterKey(char final) {
    switch (final) {
        case 'A':
            return BaseKey::Up;
        case 'B':
            return BaseKey::Down;
        case 'C':
            return BaseKey::Right;
        case 'D':
            return BaseKey::Left;
        case 'H':
            return BaseKey::Home;
        case 'F':
            return BaseKey::End;
        case 'E':
            return BaseKey::Centre;
        default:
            return std::nullopt;
    }
}

// F1..F4 as SS3 P..S (and CSI 1;m P..S).
int letterFunction(char final) {
    return final >= 'P' && final <= 'S' ? final - 'P' + 1 : 0;
}

std::optional<BaseKey> tildeKey(int number) {
    switch (number) {
        case 1:
        case 7:
            return BaseKey::Home;
        case 2:
            return BaseKey::Insert;
        case 3:
            return BaseKey::Delete;
        case 4:
        case 8:
            return BaseKey::End;
        case 5:
            return BaseKey::PageUp;
        case 6:
            return BaseKey::PageDown;
        default:
            return std::nullopt;
    }
}

// The VT function key numbers of F1..F12 in CSI n ~.
int tildeFunction(int number) {
    // The numbers skip 16 and 22, hence a table rather than a subtraction: 15 stands at index 4
    // and gives F5, 17 gives F6.
    constexpr std::array<int, 12> kNumbers{11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (std::size_t i = 0; i < kNumbers.size(); ++i) {
        if (kNumbers[i] == number) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// The body of a CSI or SS3 sequence: its parameters and final byte.
Key controlSequenceKey(std::string_view body, bool ss3) {
    // The body must not be empty; sequenceKey() checks that before it calls. For CSI "1;5D" the
    // final byte is D with parameters 1 and 5, so Ctrl-Left, scan code 0x73.
    const char final = body.back();
    const auto [first, second] = parameters(body.substr(0, body.size() - 1));
    if (first < 0 || second < 0) {
        return kUnknown;
    }
    // CSI 1;m A carries the modifier second; SS3 m A (an older form) first.
    const int modifier = ss3 ? first : second;
    const Modifiers modifiers = Modifiers::fromParameter(modifier);
    if (final == '~' && !ss3) {
        if (const auto key = tildeKey(first)) {
            return extendedFor(*key, modifiers);
        }
        if (const int f = tildeFunction(first)) {
            return functionKey(f, modifiers);
        }
        return kUnknown;
    }
    if (final == 'Z' && !ss3) {
        return extendedKey(0x0F);  // Shift-Tab
    }
    // Before a CSI letter the first parameter can only be 1, so "5A" is unknown while "A" and
    // "1;5A" pass. SS3 is exempt because its first parameter is the modifier.
    if (!ss3 && first != 1 && body.size() > 1) {
        return kUnknown;
    }
    if (const auto key = letterKey(final)) {
        return extendedFor(*key, modifiers);
    }
    if (const int f = letterFunction(final)) {
        return functionKey(f, modifiers);
    }
    return kUnknown;
}

// Alt with a letter or digit, as the PC gives them.
Key altCharacter(char c) {
    constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    constexpr std::uint8_t kRowStarts[] = {0x10, 0x1E, 0x2C};
    // Both cases of a letter give the same code, which is the start of its keyboard row plus its
    // place there: 'D' becomes 'd', at index 2 of the second row, so 0x1E + 2 = 0x20.
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    for (std::size_t r = 0; r < 3; ++r) {
        if (const auto at = kRows[r].find(lower); at != std::string_view::npos) {
            return extendedKey(static_cast<std::uint8_t>(kRowStarts[r] + at));
        }
    }
    if (c >= '1' && c <= '9') {
        return extendedKey(static_cast<std::uint8_t>(0x78 + (c - '1')));
    }
    if (c == '0') {
        return extendedKey(0x81);
    }
    return kUnknown;
}

}  // namespace

Modifiers Modifiers::fromParameter(int parameter) {
    // A parameter of 5 leaves bits 4, so Ctrl alone; 8 leaves 7, all three. Values of 1 or less
    // mean no modifier, and bits above 4 are ignored.
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return {.shift = (bits & 1) != 0, .alt = (bits & 2) != 0, .ctrl = (bits & 4) != 0};
}

console::Key extendedFor(BaseKey key, Modifiers modifiers) {
    for (const BaseCodes& codes : kBaseCodes) {
        if (codes.key != key) {
            continue;
        }
        // Ctrl is looked at first because Ctrl with Alt has no code in the table and must give
        // scan code 0, not the code of either one.
        if (modifiers.ctrl) {
            return extendedKey(modifiers.alt ? 0 : codes.ctrl);
        }
        return extendedKey(modifiers.alt ? codes.alt : codes.plain);
    }
    return kUnknown;
}

console::Key functionKey(int number, Modifiers modifiers) {
    if (number < 1 || number > 12) {
        return kUnknown;
    }
    // Plain, Shift, Ctrl, Alt.
    constexpr std::uint8_t kFirstTen[4] = {0x3B, 0x54, 0x5E, 0x68};
    constexpr std::uint8_t kElevenTwelve[4][2] = {
        {0x85, 0x86}, {0x87, 0x88}, {0x89, 0x8A}, {0x8B, 0x8C}};
    // One group is chosen even when several modifiers are held: Alt wins over Ctrl, and Ctrl over
    // Shift. Ctrl-Shift-F5 is therefore the same as Ctrl-F5, 0x5E + 4 = 0x62.
    const int group = modifiers.alt ? 3 : modifiers.ctrl ? 2 : modifiers.shift ? 1 : 0;
    if (number <= 10) {
        return extendedKey(static_cast<std::uint8_t>(kFirstTen[group] + number - 1));
    }
    return extendedKey(kElevenTwelve[group][number - 11]);
}

console::Key numberedFunctionKey(int n) {
    constexpr Modifiers kGroups[5] = {
        {}, {.shift = true}, {.ctrl = true}, {.shift = true, .ctrl = true}, {.alt = true}};
    if (n < 1 || n > 60) {
        return kUnknown;
    }
    // Twelve keys to a group, counted from 0: 29 gives 28 % 12 + 1 = 5 and group 28 / 12 = 2, so
    // Ctrl-F5. The range check above keeps the group within 0 to 4.
    return functionKey((n - 1) % 12 + 1, kGroups[(n - 1) / 12]);
}

Sequence sequenceState(std::string_view afterEscape) {
    if (afterEscape.empty()) {
        return Sequence::Incomplete;
    }
    const char introducer = afterEscape[0];
    if (introducer == '\033') {
        // ESC ESC: Alt with the sequence that follows.
        return afterEscape.size() == 1 ? Sequence::Incomplete
                                       : sequenceState(afterEscape.substr(1));
    }
    // With any other first byte the key ends at once, so a reader need not wait for more.
    if (introducer != '[' && introducer != 'O') {
        return Sequence::Complete;  // Alt with one character
    }
    // The first final byte ends the sequence: in "[1;5D" the digits and the semicolon are passed
    // over and D completes it. "[" or "[1;" alone still waits for more.
    for (char c : afterEscape.substr(1)) {
        if (isFinal(c)) {
            return Sequence::Complete;
        }
        if (!isParameterOrIntermediate(c)) {
            return Sequence::Complete;  // broken off: one unknown key all the same
        }
    }
    return Sequence::Incomplete;
}

console::Key sequenceKey(std::string_view afterEscape) {
    if (afterEscape.empty()) {
        return console::charKey(static_cast<char>(console::kEscape));
    }
    const char introducer = afterEscape[0];
    if (introducer == '\033') {
        return kUnknown;  // Alt with a sequence
    }
    if (introducer != '[' && introducer != 'O') {
        return afterEscape.size() == 1 ? altCharacter(introducer) : kUnknown;
    }
    const std::string_view body = afterEscape.substr(1);
    // A reader that gave up waiting may pass a sequence cut short, such as "[1;5" or a lone "["
    // from Alt-[; it ends here as one unknown key.
    if (body.empty() || !isFinal(body.back()) || sequenceState(afterEscape) != Sequence::Complete) {
        return kUnknown;
    }
    // The final byte must be the last one. "[AB" is complete at A already, so the check above lets
    // it through and this loop turns it away.
    for (char c : body.substr(0, body.size() - 1)) {
        if (!isParameterOrIntermediate(c) || isFinal(c)) {
            return kUnknown;
        }
    }
    return controlSequenceKey(body, introducer == 'O');
}

std::optional<console::Key> namedKey(std::string_view name) {
    constexpr std::pair<std::string_view, BaseKey> kNames[] = {
        {"kUP", BaseKey::Up},      {"kDN", BaseKey::Down},      {"kLFT", BaseKey::Left},
        {"kRIT", BaseKey::Right},  {"kHOM", BaseKey::Home},     {"kEND", BaseKey::End},
        {"kPRV", BaseKey::PageUp}, {"kNXT", BaseKey::PageDown}, {"kIC", BaseKey::Insert},
        {"kDC", BaseKey::Delete},
    };
    for (const auto& [prefix, key] : kNames) {
        // Exactly one character may follow the prefix: "kLFT5" matches, while "kLFT" and "kLFT55"
        // do not.
        if (name.size() == prefix.size() + 1 && name.starts_with(prefix)) {
            const char digit = name.back();
            // 2 to 8 cover every mix of Shift, Alt and Ctrl; 1 would mean no modifier.
            if (digit >= '2' && digit <= '8') {
                return extendedFor(key, Modifiers::fromParameter(digit - '0'));
            }
        }
    }
    return std::nullopt;
}

}  // namespace host
