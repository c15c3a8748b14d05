#include "console/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/menu_input.h"
#include "console/short_form.h"
#include "console/typed_line.h"
#include "support/case_name.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"

namespace {

using namespace std::chrono_literals;
using console::charKey;
using console::extendedKey;
using console::Key;

// The console is declared after the clock and the terminal because it is built from them, and
// members are built in the order of their declaration.
struct ConsoleFixture : testing::Test {
    testing_support::FakeClock clock;
    testing_support::ScriptedTerminal terminal;
    console::Console con{terminal, clock, 20us};

    std::string row(int r) const { return con.screen().rowText(r); }
    std::string from(int r, int c, int n) const {
        return row(r).substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(n));
    }
    void press(Key key) { terminal.press(key); }
};

// The first poll finds no key and still shows the screen, so output written before the call is
// visible while the program waits.
TEST_F(ConsoleFixture, ReadKeyShowsTheScreenBeforeEachPoll) {
    int shownGeneration = -1;
    terminal.onShow = [&](const console::Screen& screen) {
        shownGeneration = static_cast<int>(screen.generation());
    };
    con.write("visible");
    EXPECT_FALSE(con.readKey().has_value());
    EXPECT_EQ(terminal.shows(), 1);
    EXPECT_EQ(shownGeneration, static_cast<int>(con.screen().generation()));
    press(charKey('x'));
    EXPECT_EQ(con.readKey(), charKey('x'));
    EXPECT_EQ(terminal.shows(), 2);
}

TEST_F(ConsoleFixture, WaitKeyPollsUntilAKeyComes) {
    int polls = 0;
    // The key is held back while the condition is false: the count is 1 to 5 on the first five
    // polls and 6 on the one that gets the key.
    terminal.press(extendedKey(0x3B), [&] { return ++polls > 5; });
    EXPECT_EQ(con.waitKey(), extendedKey(0x3B));
    EXPECT_EQ(polls, 6);
}

struct PauseCase {
    const char* name;
    void (console::Console::*pause)();
    std::chrono::microseconds length;
};

class ConsolePause : public ConsoleFixture, public testing::WithParamInterface<PauseCase> {};

// The bell rung beforehand serves as a mark: a count of 1 in onShow proves that the screen was
// passed on with that change in it.
TEST_P(ConsolePause, ShowsTheScreenThenSleepsStepsTimesTheStep) {
    long shownBells = -1;
    terminal.onShow = [&](const console::Screen& screen) { shownBells = screen.bells(); };
    con.bell();
    press(charKey('k'));
    (con.*GetParam().pause)();
    EXPECT_EQ(clock.slept(), GetParam().length);
    EXPECT_EQ(shownBells, 1) << "the screen is shown before the pause";
    EXPECT_EQ(con.readKey(), charKey('k')) << "a pause reads no key";
}

// With the fixture's 20us step, 2 s come to 100,000 steps, 6 s to 300,000 and 1200 ms to 60,000.
INSTANTIATE_TEST_SUITE_P(Lengths, ConsolePause,
                         testing::Values(PauseCase{"Standard", &console::Console::standardPause,
                                                   2s},
                                         PauseCase{"Long", &console::Console::longPause, 6s},
                                         PauseCase{"Exit", &console::Console::exitPause, 1200ms}),
                         testing_support::CaseName{});

TEST_F(ConsoleFixture, BlankLineWipesColumnsOneTo79) {
    con.place(24, 1);
    con.write(std::string(80, '*'));
    con.place(24, 1);
    con.writeBlankLine();
    EXPECT_EQ(row(24), std::string(79, ' ') + "*");
    EXPECT_EQ(con.screen().col(), 80);
}

// The screen keeps the blanks as typed while the returned text is trimmed. The question takes 35
// columns, "? " two and the typed text 11, which makes the 48 compared.
TEST_F(ConsoleFixture, TypedLineEchoesAfterTheQuestionAndEndsTheLine) {
    con.place(6, 1);
    con.write("Enter name of file(s) to transmit: ");
    terminal.typeLine("  A:*.TXT  ");
    EXPECT_EQ(con.typedLine(), "A:*.TXT");
    EXPECT_EQ(from(6, 1, 48), "Enter name of file(s) to transmit: ?   A:*.TXT  ");
    EXPECT_EQ(con.screen().row(), 7);
    EXPECT_EQ(con.screen().col(), 1);
}

// The second try is asked for with "? " alone, without the question: rows 6, 7 and 8 hold the
// refused line, the message and the new entry.
TEST_F(ConsoleFixture, TypedLineWithACommaIsRefusedAndAskedAgainBelow) {
    con.place(6, 1);
    con.write("Q: ");
    terminal.typeLine("ONE.TXT,TWO.TXT");
    terminal.typeLine("ONE.TXT");
    EXPECT_EQ(con.typedLine(), "ONE.TXT");
    EXPECT_EQ(from(6, 1, 20), "Q: ? ONE.TXT,TWO.TXT");
    EXPECT_EQ(from(7, 1, 17), "?Redo from start ");
    EXPECT_EQ(from(8, 1, 10), "? ONE.TXT ");
    EXPECT_EQ(con.screen().row(), 9);
}

// Refused again and again, the entry scrolls the screen until every row holds text: the 24-row
// form then has no blank row to leave out and loses the top row, the line being typed on its
// last row.
TEST_F(ConsoleFixture, TypedLineRefusedUntilEveryRowHoldsTextLosesTheTopRowInTwentyFourRows) {
    con.place(6, 1);
    con.write("Q: ");
    for (int i = 0; i < 12; ++i) {
        terminal.typeLine("A,B");
    }
    std::vector<int> shownRows;
    terminal.press(charKey('Z'), [&] {
        shownRows = console::rowsShown(con.screen(), console::kShortRows);
        return true;
    });
    terminal.press(Key{console::kEnter, 0});
    EXPECT_EQ(con.typedLine(), "Z");
    ASSERT_EQ(shownRows.size(), 24U);
    EXPECT_EQ(shownRows.front(), 2);
    EXPECT_EQ(shownRows.back(), 25);
    EXPECT_EQ(from(23, 1, 16), "?Redo from start");
    EXPECT_EQ(from(24, 1, 3), "? Z");
}

TEST_F(ConsoleFixture, TypedLineOfBlanksIsEmpty) {
    terminal.typeLine("    ");
    EXPECT_EQ(con.typedLine(), "");
}

TEST_F(ConsoleFixture, BackspaceErasesTheLastCharacterOnScreenAndInTheLine) {
    con.place(6, 1);
    for (char c : std::string("ABX")) {
        press(charKey(c));
    }
    press(charKey(console::kBackspace));
    press(charKey('C'));
    press(charKey(console::kEnter));
    EXPECT_EQ(con.typedLine(), "ABC");
    EXPECT_EQ(from(6, 1, 6), "? ABC ");
}

// Backspace stops where the typed text begins, so the "? " is not erased either.
TEST_F(ConsoleFixture, BackspaceOnAnEmptyLineLeavesTheQuestionAlone) {
    con.place(6, 1);
    con.write("Q");
    press(charKey(console::kBackspace));
    press(charKey(console::kBackspace));
    press(charKey('z'));
    press(charKey(console::kEnter));
    EXPECT_EQ(con.typedLine(), "z");
    EXPECT_EQ(from(6, 1, 4), "Q? z");
}

// ABCDE ends in column 80, so F scrolls the screen by one and the question moves to row 24. The
// three backspaces take G and F from row 25 and then E from column 80 of row 24, where Z lands.
TEST_F(ConsoleFixture, BackspaceStepsBackOverTheRowEnd) {
    con.place(25, 70);
    con.write("Name");  // "? " and five characters fill the row up to column 80
    for (char c : std::string("ABCDEFG")) {
        press(charKey(c));
    }
    for (int i = 0; i < 3; ++i) {
        press(charKey(console::kBackspace));
    }
    press(charKey('Z'));
    press(charKey(console::kEnter));
    EXPECT_EQ(con.typedLine(), "ABCDZ");
    EXPECT_EQ(from(24, 70, 11), "Name? ABCDZ");
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(con.screen().row(), 25);
}

TEST_F(ConsoleFixture, EscapeClearsTheTypedLine) {
    con.place(6, 1);
    for (char c : std::string("WRONG")) {
        press(charKey(c));
    }
    press(charKey(console::kEscape));
    terminal.typeLine("RIGHT");
    EXPECT_EQ(con.typedLine(), "RIGHT");
    EXPECT_EQ(from(6, 1, 10), "? RIGHT   ");
}

// Keys beyond the limit are dropped, yet Enter still ends the line.
TEST_F(ConsoleFixture, TypedLineIgnoresControlAndExtendedKeysAndStopsAtItsLength) {
    press(extendedKey(0x48));
    press(charKey('\t'));
    for (std::size_t i = 0; i < console::kTypedLineMax + 5; ++i) {
        press(charKey('n'));
    }
    press(charKey(console::kEnter));
    EXPECT_EQ(con.typedLine(), std::string(console::kTypedLineMax, 'n'));
}

// Seven keys are refused and each rings once. Extended 0x31 shares its number with the character
// '1', so the kind of a key has to count and not just its value.
TEST_F(ConsoleFixture, MenuKeyRingsForEveryInvalidKeyAndReturnsTheFirstValidOne) {
    for (Key key : {charKey('0'), charKey('4'), charKey('a'), charKey(console::kEnter),
                    charKey(console::kEscape), extendedKey(0x3B), extendedKey(0x31)}) {
        press(key);
    }
    press(charKey('3'));
    press(charKey('1'));
    EXPECT_EQ(console::menuKey(con, 3), 3);
    EXPECT_EQ(con.screen().bells(), 7);
    EXPECT_EQ(row(1), std::string(80, ' ')) << "nothing is echoed";
}

// The 17 characters of the prompt fill columns 30 to 46, which leaves the cursor in column 47.
TEST_F(ConsoleFixture, MenuPromptStandsInColumn30AndRings) {
    console::menuPrompt(con, 18);
    EXPECT_EQ(from(18, 29, 19), " Enter Selection _ ");
    EXPECT_EQ(con.screen().col(), 47);
    EXPECT_EQ(con.screen().bells(), 1);
}

}  // namespace
