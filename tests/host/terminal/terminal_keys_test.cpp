/*
 * Checks how the bytes a terminal sends after an Escape become console keys. sequenceState tells
 * whether more bytes are needed and sequenceKey turns what has arrived into one key; both take the
 * text without its leading Escape. Keys named or numbered by the terminal description must give
 * the same codes as the sequences do.
 */
#include "host/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::charKey;
using console::extendedKey;
using console::Key;
using host::Sequence;

struct SequenceCase {
    const char* what;
    std::string afterEscape;
    Key key;
};

// Every sequence is complete exactly at its last byte, and is one key.
TEST(TerminalKeys, EachEscapeSequenceIsOneKey) {
    // extendedKey(0) is the one unknown key: a sequence that is well formed but has no meaning
    // here still yields a single key, not a run of stray letters. In the forms with parameters the
    // number after the semicolon is the modifier: 2 Shift, 3 Alt, 5 Ctrl. Shift-Up has no code of
    // its own and equals Up.
    const std::vector<SequenceCase> cases = {
        {"Up", "[A", extendedKey(0x48)},
        {"Left in application mode", "OD", extendedKey(0x4B)},
        {"Ctrl-Left", "[1;5D", extendedKey(0x73)},
        {"Ctrl-Right", "[1;5C", extendedKey(0x74)},
        {"Shift-Up", "[1;2A", extendedKey(0x48)},
        {"Alt-Up", "[1;3A", extendedKey(0x98)},
        {"Alt-Left", "[1;3D", extendedKey(0x9B)},
        {"Ctrl-Home", "[1;5H", extendedKey(0x77)},
        {"Home as CSI 1 ~", "[1~", extendedKey(0x47)},
        {"Delete", "[3~", extendedKey(0x53)},
        {"Ctrl-PageDown", "[6;5~", extendedKey(0x76)},
        {"F1", "OP", extendedKey(0x3B)},
        {"Shift-F3", "[1;2R", extendedKey(0x56)},
        {"Shift-F3, older form", "O2R", extendedKey(0x56)},
        {"F5", "[15~", extendedKey(0x3F)},
        {"Ctrl-F5", "[15;5~", extendedKey(0x62)},
        {"Alt-F12", "[24;3~", extendedKey(0x8C)},
        {"Shift-Tab", "[Z", extendedKey(0x0F)},
        {"Alt-x", "x", extendedKey(0x2D)},
        {"Alt-1", "1", extendedKey(0x78)},
        {"Alt-Up as ESC ESC [A", "\033[A", extendedKey(0)},
        {"Ctrl-Alt-Left", "[1;7D", extendedKey(0)},
        {"bracketed paste start", "[200~", extendedKey(0)},
        {"a private sequence", "[?1;2c", extendedKey(0)},
        {"a mouse report", "[<0;10;5M", extendedKey(0)},
        {"a letter with parameters", "[5D", extendedKey(0)},
        {"Alt-comma", ",", extendedKey(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at the empty prefix. For "[1;5D" the prefixes "", "[", "[1", "[1;" and "[1;5" are
        // incomplete, and only the D completes it.
        for (std::size_t n = 0; n < c.afterEscape.size(); ++n) {
            EXPECT_EQ(host::sequenceState(c.afterEscape.substr(0, n)), Sequence::Incomplete) << n;
        }
        EXPECT_EQ(host::sequenceState(c.afterEscape), Sequence::Complete);
        EXPECT_EQ(host::sequenceKey(c.afterEscape), c.key);
    }
}

TEST(TerminalKeys, ALoneEscapeIsEscapeAndABrokenSequenceOneUnknownKey) {
    // The empty text counts as incomplete in the test above, yet its key is Escape: this is the
    // result when nothing follows the Escape.
    EXPECT_EQ(host::sequenceKey(""), charKey(static_cast<char>(console::kEscape)));
    for (const std::string cut : {"[", "[1;", "O", "\033", "\033["}) {
        EXPECT_EQ(host::sequenceState(cut), Sequence::Incomplete) << cut;
        EXPECT_EQ(host::sequenceKey(cut), extendedKey(0)) << cut;
    }
    // A control character inside ends the sequence there.
    EXPECT_EQ(host::sequenceState("[1\r"), Sequence::Complete);
    EXPECT_EQ(host::sequenceKey("[1\r"), extendedKey(0));
}

TEST(TerminalKeys, NamedAndNumberedKeysOfTheTerminalDescription) {
    // The digit at the end is the same modifier number as in the sequences, so kLFT5 equals
    // "[1;5D". A name without a digit, or with one outside the known modifiers, gives no key at
    // all.
    EXPECT_EQ(host::namedKey("kLFT5"), extendedKey(0x73));
    EXPECT_EQ(host::namedKey("kUP3"), extendedKey(0x98));
    EXPECT_EQ(host::namedKey("kDC5"), extendedKey(0x93));
    EXPECT_EQ(host::namedKey("kUP"), std::nullopt);
    EXPECT_EQ(host::namedKey("kLFT9"), std::nullopt);
    EXPECT_EQ(host::namedKey("kf1"), std::nullopt);
    // Numbers run in groups of twelve: 15 is 12 + 3, Shift-F3; 36 is 24 + 12, Ctrl-F12; 49 is 48 +
    // 1, Alt-F1. Past the last group the result is the unknown key, not nullopt.
    EXPECT_EQ(host::numberedFunctionKey(1), extendedKey(0x3B));
    EXPECT_EQ(host::numberedFunctionKey(15), extendedKey(0x56));  // Shift-F3
    EXPECT_EQ(host::numberedFunctionKey(36), extendedKey(0x8A));  // Ctrl-F12
    EXPECT_EQ(host::numberedFunctionKey(49), extendedKey(0x68));  // Alt-F1
    EXPECT_EQ(host::numberedFunctionKey(61), extendedKey(0));
}

}  // namespace
