/*
 * Drives the line-speed menu with scripted keys and checks the screens, bells, settings and saved
 * file that result. A test queues its keys first and then calls run(); each time the program waits
 * for a key, the fixture stores a copy of the screen and the bell count. Index k in both lists is
 * therefore the state just before key k, after the effects of the keys ahead of it. What the menu
 * shows after its last key is read from the live console instead.
 */
#include "settings/line_speed_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/settings_fixture.h"
#include "support/case_name.h"

using ::testing::StartsWith;

namespace settings_test {
namespace {

constexpr const char* kTitle =
    "               "
    "        TAVREN FILE TRANSFER SYSTEM                   VB1.1";
// The prompt is 56 characters long, so an empty entry leaves the cursor in column 57.
constexpr const char* kPrompt = "Enter new selection (1 - 10) or <CR> to return to menu _";
constexpr const char* kSaved = "NEW BAUD RATES HAVE BEEN WRITTEN TO DISK FILE AS NEW DEFAULTS";
constexpr const char* kNotSaved =
    "UNABLE TO WRITE NEW BAUD RATES TO DISK - SETTINGS ARE ONLY TEMPORARY";

const console::Key kEnterKey = console::charKey(static_cast<char>(console::kEnter));

class LineSpeedMenu : public SettingsFixture {
  protected:
    // A save needs a settings file that is already there, so each test starts with one holding the
    // defaults.
    void SetUp() override { a.write("BAUDRATE.DAT", defaultFile()); }

    // Presses a key once the program waits for one, keeping the screen it waited on.
    void press(console::Key key) {
        // The callback runs when the program waits, not when the key is queued. Both lists grow
        // together here, which keeps their indexes in step.
        terminal.press(key, [this] {
            screens.push_back(console.screen());
            bellsBefore.push_back(console.screen().bells());
            return true;
        });
    }
    void press(char c) { press(console::charKey(c)); }
    // A carriage return in the text becomes the Enter key; other characters go in as they are, so
    // "17\r\r" is four keys.
    void keys(const std::string& text) {
        for (char c : text) {
            press(c == '\r' ? kEnterKey : console::charKey(c));
        }
    }
    void run() { settings::lineSpeedMenu(console, dos, speeds); }

    // The screen the program showed while it waited for key k (counted from 0).
    std::string rowSeen(std::size_t k, int r) const { return screens.at(k).rowText(r); }
    // Columns count from 1, and the text runs from there to the end of the row without its
    // trailing blanks. For a blank rest, find_last_not_of gives npos, which wraps to 0 when 1 is
    // added, so the result is empty.
    std::string atSeen(std::size_t k, int r, int col) const {
        std::string text = rowSeen(k, r).substr(static_cast<std::size_t>(col - 1));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // The row that holds the marker on the screen seen before key k.
    std::optional<int> markerRowSeen(std::size_t k) const {
        for (int r = 1; r <= console::kRows; ++r) {
            // Offset 52 is column 53, and the marker is 18 characters long.
            if (rowSeen(k, r).substr(52, 18) == "<- CURRENT SETTING") {
                return r;
            }
        }
        return std::nullopt;
    }

    std::vector<console::Screen> screens;
    std::vector<int> bellsBefore;
};

TEST_F(LineSpeedMenu, TheFirstScreenOffersTheFourMachines) {
    keys("1\r");
    run();
    EXPECT_EQ(atSeen(0, 1, 1), kTitle);
    EXPECT_EQ(atSeen(0, 4, 1), "Do you wish to alter the line speed for");
    EXPECT_EQ(atSeen(0, 8, 1), "             1) IBM PC - KAL TAMBREL COMMUNICATIONS");
    EXPECT_EQ(atSeen(0, 10, 14), "2) IBM PC - KAL VOLANT 1 COMMUNICATIONS");
    EXPECT_EQ(atSeen(0, 12, 14), "3) IBM PC - IBM PC COMMUNICATIONS");
    EXPECT_EQ(atSeen(0, 14, 14), "4) IBM PC - APPLE ][/][e COMMUNICATIONS");
    EXPECT_EQ(atSeen(0, 18, 1), std::string(29, ' ') + "Enter Selection _");
    EXPECT_EQ(screens[0].row(), 18);
    EXPECT_EQ(screens[0].col(), 47);
    // The machine prompt itself rings once, so later bell counts are compared with this one rather
    // than with zero.
    EXPECT_EQ(bellsBefore[0], 1);
}

TEST_F(LineSpeedMenu, OnTheFirstScreenEveryOtherKeyRingsAndChangesNothing) {
    press(kEnterKey);
    press(console::charKey(static_cast<char>(console::kEscape)));
    keys("05a");
    press(console::extendedKey(0x3B));
    keys("4\r");
    run();
    // Keys 0 to 5 are all refused: Enter, Escape, 0, 5, a and an extended key. Each adds one bell,
    // so k bells have been added before key k.
    for (std::size_t k = 1; k <= 5; ++k) {
        EXPECT_EQ(bellsBefore[k], bellsBefore[0] + static_cast<int>(k)) << k;
        EXPECT_EQ(atSeen(k, 4, 1), "Do you wish to alter the line speed for") << k;
    }
    EXPECT_EQ(bellsBefore[6], bellsBefore[0] + 6);
    // Key 6 is the valid 4, so the screen before key 7 is already the rate screen.
    EXPECT_THAT(atSeen(7, 4, 1), StartsWith("APPLE ][/][e COMMUNICATIONS B.P.S"));
}

TEST_F(LineSpeedMenu, TheRateScreenListsTheTableWithTheMarker) {
    keys("2\r");
    run();
    EXPECT_EQ(atSeen(1, 1, 1), kTitle);
    EXPECT_EQ(atSeen(1, 4, 1),
              "KAL VOLANT 1 COMMUNICATIONS B.P.S" + std::string(4, ' ') + " 1  ....   50");
    const char* rates[] = {"  50", "  75", " 110", " 150", " 300",
                           " 600", "1200", "2400", "4800", "9600"};
    for (int i = 1; i <= 9; ++i) {
        // The number form's blanks and the dots' own: digit in column 39, dots in 42 to 45,
        // rate text in 47 to 50.
        EXPECT_EQ(rowSeen(1, 2 * i + 2).substr(37, 13),
                  " " + std::to_string(i) + "  .... " + rates[i - 1])
            << i;
    }
    // The second digit of 10 stays in column 39, so this text starts one column further left than
    // the others.
    EXPECT_EQ(rowSeen(1, 22).substr(36, 14), " 10  .... 9600");
    for (int r = 5; r <= 21; r += 2) {
        EXPECT_EQ(rowSeen(1, r), std::string(80, ' ')) << r;
    }
    // The default setting is 10, and 2 * 10 + 2 = 22.
    EXPECT_EQ(markerRowSeen(1), 22);
    EXPECT_EQ(atSeen(1, 22, 37), " 10  .... 9600  <- CURRENT SETTING");
    EXPECT_EQ(atSeen(1, 24, 1), kPrompt);
    EXPECT_EQ(screens[1].row(), 24);
    EXPECT_EQ(screens[1].col(), 57);
}

// Enter with nothing typed leaves the rate screen but still saves, so the file, which held the
// defaults, now holds the values in memory.
TEST_F(LineSpeedMenu, EnterAtOnceSavesTheUnchangedSettings) {
    speeds = {5, 6, 7, 8};
    keys("3\r");
    run();
    EXPECT_EQ(speeds, (settings::LineSpeeds{5, 6, 7, 8}));
    EXPECT_EQ(settingsBytes(), bytes(" 5 \r\n 6 \r\n 7 \r\n 8 \r\n\x1a"));
    EXPECT_EQ(at(1, 1), kTitle);
    EXPECT_EQ(at(4, 1), kSaved);
    EXPECT_EQ(console.screen().row(), 4);
    EXPECT_EQ(console.screen().col(), 62);
    EXPECT_EQ(console.screen().bells(), 2);  // the machine prompt's and the save's
    EXPECT_EQ(clock.slept(), console::kStandardPause * kPauseStep);
}

struct EntryCase {
    const char* what;
    std::string keys;  // after choosing machine 1
    float setting;
    int markerRow;  // on the rate screen drawn last
};

// Lets a failed test print the case by its description.
std::ostream& operator<<(std::ostream& out, const EntryCase& c) {
    return out << c.what;
}

class EntryTest : public LineSpeedMenu, public testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, SetsTheSettingAndMovesTheMarker) {
    // The leading 1 picks the machine and the last Enter leaves the rate screen. With no keys
    // between them, that Enter is the only one.
    keys("1" + GetParam().keys + "\r");
    run();
    EXPECT_EQ(speeds[0], GetParam().setting);
    // The other three machines must keep their defaults. The fourth place is a filler 0 on both
    // sides, since speeds[0] is checked above.
    EXPECT_EQ((settings::LineSpeeds{speeds[1], speeds[2], speeds[3], 0}),
              (settings::LineSpeeds{10, 10, 10, 0}));
    // The last stored screen is the one shown before the final Enter, after every entry has taken
    // effect.
    EXPECT_EQ(markerRowSeen(screens.size() - 1), GetParam().markerRow);
    EXPECT_EQ(at(4, 1), kSaved);
}

// A refused digit throws away the whole entry: in "25" the 5 would make 25, so the 4 that follows
// starts a new number. In the same way 10 is still good, but a further 0 would make 100, and the 6
// then stands alone.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryTest,
    testing::Values(EntryCase{"seven", "7\r", 7, 16}, EntryCase{"ten", "10\r", 10, 22},
                    EntryCase{"one shares the heading's row", "1\r", 1, 4},
                    EntryCase{"several entries, the last counts", "7\r3\r", 3, 8},
                    EntryCase{"too big then a good one",
                              "25"
                              "4\r",
                              4, 10},
                    EntryCase{"a third digit",
                              "100"
                              "6\r",
                              6, 14},
                    EntryCase{"zero first is refused",
                              "0"
                              "5\r",
                              5, 12},
                    EntryCase{"letters and backspace ring", "a\b9\r", 9, 20},
                    EntryCase{"nothing typed", "", 10, 22}),
    testing_support::SpelledName<&EntryCase::what>{});

TEST_F(LineSpeedMenu, SevenMovesTheMarkerToRowSixteenAndIsSaved) {
    keys("17\r\r");
    run();
    // The 7 is typed but not yet entered, so the marker has not moved; the next Enter takes it to
    // row 2 * 7 + 2 = 16.
    EXPECT_EQ(markerRowSeen(2), 22);
    EXPECT_EQ(markerRowSeen(3), 16);
    EXPECT_EQ(atSeen(3, 16, 53), "<- CURRENT SETTING");
    EXPECT_EQ(settingsBytes(), bytes(" 7 \r\n 10 \r\n 10 \r\n 10 \r\n\x1a"));
}

TEST_F(LineSpeedMenu, AnEntryAboveTenRingsWipesThePromptAndStartsOver) {
    keys("125\r");
    run();
    // Before "5": the "2" stands after the prompt.
    EXPECT_EQ(atSeen(2, 24, 1), std::string(kPrompt) + "2");
    EXPECT_EQ(bellsBefore[2], bellsBefore[1]);
    // Before Enter: the prompt again, empty, and one bell more.
    EXPECT_EQ(atSeen(3, 24, 1), kPrompt);
    EXPECT_EQ(screens[3].col(), 57);
    EXPECT_EQ(bellsBefore[3], bellsBefore[2] + 1);
    // Column 80 is blank too: the wipe reaches the end of the row.
    EXPECT_EQ(rowSeen(3, 24)[79], ' ');
    EXPECT_EQ(speeds[0], 10);
}

TEST_F(LineSpeedMenu, ZeroFirstRingsAndIsNotEchoedButOneZeroIsTen) {
    // Starts away from 10, so that the final check proves the entry was taken.
    speeds[0] = 3;
    keys("1010\r\r");
    run();
    EXPECT_EQ(atSeen(2, 24, 1), kPrompt);  // after "0": nothing echoed
    EXPECT_EQ(bellsBefore[2], bellsBefore[1] + 1);
    EXPECT_EQ(atSeen(4, 24, 1), std::string(kPrompt) + "10");
    EXPECT_EQ(speeds[0], 10);
}

TEST_F(LineSpeedMenu, BadKeysOnTheRateScreenRingAndChangeNothing) {
    keys("1");
    press('x');
    press(console::charKey(static_cast<char>(console::kBackspace)));
    press(console::charKey(static_cast<char>(console::kEscape)));
    press(console::extendedKey(0x48));
    press(kEnterKey);
    run();
    for (std::size_t k = 2; k <= 5; ++k) {
        // Key 0 chose the machine, so the first refused key is key 1 and k - 1 bells have been
        // added before key k.
        EXPECT_EQ(bellsBefore[k], bellsBefore[1] + static_cast<int>(k - 1)) << k;
        EXPECT_EQ(atSeen(k, 24, 1), kPrompt) << k;
    }
}

TEST_F(LineSpeedMenu, AHalfSettingPutsTheMarkerBetweenTwoRows) {
    speeds[2] = 2.5f;
    keys("3\r");
    run();
    // The row formula holds for fractions: 2 * 2.5 + 2 = 7, between row 6 for 2 and row 8 for 3.
    EXPECT_EQ(markerRowSeen(1), 7);
    EXPECT_EQ(settingsBytes(), bytes(" 10 \r\n 10 \r\n 2.5 \r\n 10 \r\n\x1a"));
}

TEST_F(LineSpeedMenu, WithoutASettingsFileTheNewSettingStaysForThisRun) {
    // Removes the file SetUp wrote, so the save has nothing to replace.
    std::filesystem::remove(a / "BAUDRATE.DAT");
    keys("25\r\r");
    run();
    EXPECT_EQ(speeds[1], 5);
    EXPECT_EQ(at(4, 1), kNotSaved);
    EXPECT_FALSE(a.exists("BAUDRATE.DAT"));
    EXPECT_EQ(clock.slept(), console::kStandardPause * kPauseStep);
}

TEST_F(LineSpeedMenu, AFailedSaveClosesEveryOpenFileAndRings) {
    // A file that has nothing to do with the settings. The failed save must close it as well,
    // which the read further down shows by throwing.
    const files::Handle other = dos.openRecords("OTHER.DAT");
    disk.failWith(Call::Pwrite, ENOSPC);
    keys("1\r");
    run();
    EXPECT_EQ(at(4, 1), kNotSaved);
    // The last stored count was taken before the Enter that started the save, so the one extra
    // bell is the failure's.
    EXPECT_EQ(console.screen().bells(), bellsBefore.back() + 1);
    EXPECT_THROW(dos.readRecord(other, 1), files::FileError);
    EXPECT_EQ(settingsBytes(), bytes(defaultFile()));
}

}  // namespace
}  // namespace settings_test
