/*
 * Plays scripted keys to the program on a test screen and compares the rows, the cursor and the
 * bell count with what the main menu should leave there. The keys are queued before the program
 * runs, and each script finishes with 6, the exit, so that the run ends. A Seen given to press()
 * is filled when the program polls for that key, and so holds the screen before the key acts. The
 * last tests look at leaving: completion screen, pauses, UART registers and open files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "files/error.h"
#include "shell_fixture.h"
#include "support/case_name.h"
#include "support/test_disk.h"

using ::testing::StartsWith;

namespace shell_test {
namespace {

using console::charKey;
using console::extendedKey;
using console::Key;

std::vector<std::string> mainMenuRows() {
    std::vector<std::string> rows(25, kBlankRow);
    rows[0] = titleRow();
    const char* items[] = {"KAL TAMBREL Communications",           "KAL VOLANT 1 Communications",
                           "IBM Personal Computer Communications", "APPLE ][/][e Communications",
                           "Change Line Speed Settings",           "Exit to system"};
    for (int k = 1; k <= 6; ++k) {
        // Indexes start at 0 and screen rows at 1: item 1 goes to index 5, which is row 6, and
        // item 6 to index 15, row 16.
        rows[static_cast<std::size_t>(3 + 2 * k)] =
            rowWith(20, " " + std::to_string(k) + " ) " + items[k - 1]);
    }
    rows[17] = rowWith(30, "Enter Selection _");
    return rows;
}

TEST_F(ShellFixture, StartUpShowsTheTitleAndTheSettingsFromRow4ThenPauses) {
    std::vector<Seen> shown;
    f.terminal.onShow = [&](const console::Screen&) {
        // Later screens belong to the menu and the exit, so only the first two are kept.
        if (shown.size() < 2) {
            shown.push_back(look());
        }
    };
    press('6');
    run();
    ASSERT_EQ(shown.size(), 2U);
    // The title stands alone while the settings file is read.
    EXPECT_EQ(shown.front()[1], titleRow());
    EXPECT_EQ(shown.front()[4], kBlankRow);
    const Seen& startUp = shown.back();
    EXPECT_EQ(startUp[1], titleRow());
    // substr() counts from 0, so 15 is column 16: 44 characters of title, 10 blanks, then VB1.1 at
    // offset 69, column 70.
    EXPECT_EQ(startUp[1].substr(15, 44), "        TAVREN FILE TRANSFER SYSTEM         ");
    EXPECT_EQ(startUp[1].substr(69, 5), "VB1.1");
    EXPECT_THAT(startUp[4], StartsWith("UNABLE TO READ")) << "the settings text begins at row 4";
    EXPECT_EQ(startUp[8].substr(4, 33), "KAL TAMBREL Communications = 9600");
}

TEST_F(ShellFixture, MainMenuStandsCellForCell) {
    Seen menu;
    press('6', &menu);
    run();
    EXPECT_EQ(menu.rows, mainMenuRows());
    EXPECT_EQ(menu[6].substr(19, 6), " 1 ) K") << "columns 20 to 25";
    EXPECT_EQ(menu.row, 18);
    // The prompt's 17 characters fill columns 30 to 46, so the cursor waits in 47.
    EXPECT_EQ(menu.col, 47);
    EXPECT_EQ(menu.bells, 1) << "the prompt rings once";
}

struct BadKey {
    const char* name;
    Key key;
};

// ShellFixture is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class MainMenuBadKey : public ShellFixture, public testing::WithParamInterface<BadKey> {};

TEST_P(MainMenuBadKey, RingsOnceAndChangesNothing) {
    Seen before;
    Seen after;
    press(GetParam().key, &before);
    // This poll is the first after the bad key, so it shows what that key did; 4, 2 and 6 then
    // bring the run to its end.
    press('4', &after);
    press('2');
    press('6');
    run();
    EXPECT_EQ(after.bells, before.bells + 1);
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.row, before.row);
    EXPECT_EQ(after.col, before.col);
    EXPECT_EQ(after.rows, mainMenuRows());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainMenuBadKey,
    testing::Values(BadKey{"Zero", charKey('0')}, BadKey{"Seven", charKey('7')},
                    BadKey{"Eight", charKey('8')}, BadKey{"Nine", charKey('9')},
                    BadKey{"Letter", charKey('a')}, BadKey{"Capital", charKey('X')},
                    BadKey{"Blank", charKey(' ')},
                    BadKey{"Enter", charKey(static_cast<char>(console::kEnter))},
                    BadKey{"Escape", charKey(static_cast<char>(console::kEscape))},
                    BadKey{"F1", extendedKey(0x3B)}, BadKey{"Up", extendedKey(0x48)},
                    BadKey{"AltOne", extendedKey(0x78)}),
    testing_support::CaseName{});

TEST_F(ShellFixture, ValidKeyAfterBadOnesTakesEffectAtOnce) {
    Seen machineMenu;
    for (char c : std::string("0789x")) {
        press(c);
    }
    press('2');
    press('3', &machineMenu);
    press('6');
    run();
    EXPECT_EQ(machineMenu[4], rowWith(1, "KAL VOLANT 1 Communications"));
    // One bell for the main menu's prompt, five for the bad keys, one for the machine menu's
    // prompt.
    EXPECT_EQ(machineMenu.bells, 1 + 5 + 1);
}

TEST_F(ShellFixture, LineSpeedChoiceRunsTheLineSpeedMenuThenDrawsTheMainMenuAfresh) {
    Seen speedMenu;
    Seen menuAgain;
    press('5');
    press('1', &speedMenu);
    press(charKey(static_cast<char>(console::kEnter)));
    press('6', &menuAgain);
    run();
    EXPECT_EQ(speedMenu[1], titleRow());
    EXPECT_THAT(speedMenu[4], StartsWith("Do you wish to alter the line speed for"));
    EXPECT_EQ(menuAgain.rows, mainMenuRows());
}

TEST_F(ShellFixture, ExitShowsTheCompletionScreenWithoutTitleForTheExitPause) {
    std::vector<Seen> shown;
    f.terminal.onShow = [&](const console::Screen&) { shown.push_back(look()); };
    press('6');
    EXPECT_EQ(run(), 0);
    std::vector<std::string> completion(25, kBlankRow);
    completion[11] = rowWith(20, "    TAVREN FILE TRANSFER SYSTEM COMPLETED     ");
    ASSERT_GE(shown.size(), 2U);
    // The cleared screen is shown last, so the completion screen is the one before it. The size
    // check above keeps size() - 2 from wrapping.
    const Seen& pause = shown[shown.size() - 2];
    EXPECT_EQ(pause.rows, completion) << "the completion screen stands for the exit pause";
    EXPECT_EQ(pause.row, 13);
    EXPECT_EQ(pause.col, 1);
    EXPECT_EQ(shown.back().rows, std::vector<std::string>(25, kBlankRow))
        << "the cleared screen is shown before the terminal is given back";
    EXPECT_EQ(f.clock.slept(), 2s + 1200ms) << "the standard pause at start-up, the exit pause";
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(con.screen().rowText(r), kBlankRow) << "cleared at the end, row " << r;
    }
    EXPECT_TRUE(f.terminal.scriptDone());
}

TEST_F(ShellFixture, ExitRestoresTheUartAsItWasAtStartUp) {
    f.port.lcr = 0x1B;
    f.port.divisorLow = 0x30;
    f.port.divisorHigh = 0x01;
    f.port.mcr = 0x0B;
    f.port.ier = 0x00;
    // What a transfer leaves behind: 9600 8N1, DTR and RTS.
    f.terminal.press(charKey('6'), [this] {
        // Runs when the program polls for 6, after start-up. The four values all differ from those
        // set above, so a register that is not put back is noticed. Divisor 0x000C is 12, and
        // 115200 / 12 = 9600.
        f.port.lcr = 0x03;
        f.port.divisorLow = 0x0C;
        f.port.divisorHigh = 0x00;
        f.port.mcr = 0x03;
        return true;
    });
    run();
    EXPECT_EQ(f.port.lcr, 0x1B);
    EXPECT_EQ(f.port.divisorLow, 0x30);
    EXPECT_EQ(f.port.divisorHigh, 0x01);
    EXPECT_EQ(f.port.mcr, 0x0B);
}

TEST_F(ShellFixture, ExitClosesFilesLeftOpenAndGivesTheFailureOfClosing) {
    testing_support::TestDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', f.driveA.path().string()}}};
    // run() would use the fixture's station, so a second one is built on a disk that can fail. The
    // failure is set only once the file is open, and its code replaces the 0 of a normal exit.
    protocol::Station onTestDisk{con, dos, f.port, op};
    dos.openNewRecords("KEPT.BIN");
    press('6');
    disk.failWith(testing_support::TestDisk::Call::Close, ENOSPC);
    EXPECT_EQ(app::runStation(onTestDisk), files::kDiskFull);
    EXPECT_EQ(disk.calls(testing_support::TestDisk::Call::Close), 1)
        << "the exit closed it all the same";
}

}  // namespace
}  // namespace shell_test
