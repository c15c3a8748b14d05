/*
 * Drives the shell through scripted keys and compares each machine's menu with a full 25-row
 * picture of the screen. A press given a Seen records the screen as it stands when that key is
 * awaited, before the key takes effect. Every script therefore walks back to the main menu and
 * ends with 6, so that run can return. Bells are counted from the start, one for each menu prompt
 * and one for each refused key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_fixture.h"
#include "support/case_name.h"

namespace shell_test {
namespace {

// The main menu key is also the machine's number. The last item is the return to the main menu,
// and promptRow counts screen rows from 1.
struct MachineCase {
    const char* name;
    char mainKey;
    const char* heading;
    std::vector<const char*> items;
    int promptRow;
};

// Builds the expected screen. The vector counts from 0 and the screen from 1, so the heading at
// index 3 is row 4, and the items at 7 + 2 * k stand on rows 8, 10 and 12.
std::vector<std::string> machineRows(const MachineCase& m) {
    std::vector<std::string> rows(25, kBlankRow);
    rows[0] = titleRow();
    rows[3] = rowWith(1, m.heading);
    for (std::size_t k = 0; k < m.items.size(); ++k) {
        rows[7 + 2 * k] = rowWith(20, " " + std::to_string(k + 1) + " ) " + m.items[k]);
    }
    rows[static_cast<std::size_t>(m.promptRow - 1)] = rowWith(30, "Enter Selection _");
    return rows;
}

class MachineMenu : public ShellFixture, public testing::WithParamInterface<MachineCase> {
  protected:
    int machine() const { return GetParam().mainKey - '0'; }
    // Return is the last item, so its key follows from the number of items: 3 items give '3', the
    // two of the Apple menu give '2'.
    char returnKey() const { return static_cast<char>('0' + GetParam().items.size()); }
};

TEST_P(MachineMenu, StandsCellForCellAndSetsTheCurrentMachine) {
    Seen menu;
    press(GetParam().mainKey);
    press(returnKey(), &menu);
    press('6');
    run();
    EXPECT_EQ(menu.rows, machineRows(GetParam()));
    EXPECT_EQ(menu.machine, machine());
    EXPECT_EQ(menu.row, GetParam().promptRow);
    // The prompt's 17 characters start at column 30, which leaves the cursor at column 47.
    EXPECT_EQ(menu.col, 47);
    EXPECT_EQ(menu.bells, 2) << "main menu prompt, machine menu prompt";
}

TEST_P(MachineMenu, ReturnDrawsTheMainMenuFromACleanScreen) {
    Seen main;
    press(GetParam().mainKey);
    press(returnKey());
    press('6', &main);
    run();
    EXPECT_EQ(main[1], titleRow());
    EXPECT_EQ(main[4], kBlankRow) << "the heading is gone";
    EXPECT_EQ(main[6], rowWith(20, " 1 ) KAL TAMBREL Communications"));
    EXPECT_EQ(main[8], rowWith(20, " 2 ) KAL VOLANT 1 Communications"));
    EXPECT_EQ(main[14], rowWith(20, " 5 ) Change Line Speed Settings"));
    EXPECT_EQ(main[16], rowWith(20, " 6 ) Exit to system"));
    // One bell each for the main menu, the machine menu and the main menu drawn again.
    EXPECT_EQ(main.bells, 3);
}

TEST_P(MachineMenu, KeysBeyondItsItemsRing) {
    Seen before;
    Seen after;
    press(GetParam().mainKey);
    // The first key past the last item, '4' with three items and '3' with two. It and the '0' ring
    // once each and leave the rows alone.
    press(static_cast<char>(returnKey() + 1), &before);
    press('0');
    press(returnKey(), &after);
    press('6');
    run();
    EXPECT_EQ(after.bells, before.bells + 2);
    EXPECT_EQ(after.rows, before.rows);
}

TEST_P(MachineMenu, AfterATransferItemTheSameMenuIsDrawnAgainWithItsBell) {
    Seen first;
    Seen again;
    press(GetParam().mainKey);
    press('1', &first);  // receive for the APPLE ][/][e, transmit for the others
    press('\r');         // an empty name goes back to the machine menu
    press(returnKey(), &again);
    press('6');
    run();
    EXPECT_EQ(again.rows, machineRows(GetParam()));
    // Only the redrawn prompt adds a bell; the question for a name and its empty answer add none.
    EXPECT_EQ(again.bells, first.bells + 1);
    EXPECT_EQ(again.machine, machine());
}

// The IBM heading here is shorter than the main menu's own item for that machine. With one item
// fewer, the Apple prompt stands two rows higher, at 14 instead of 16.
INSTANTIATE_TEST_SUITE_P(
    Machines, MachineMenu,
    testing::Values(MachineCase{"KalTambrel",
                                '1',
                                "KAL TAMBREL Communications",
                                {"Transmit file to KAL TAMBREL", "Receive file from KAL TAMBREL",
                                 "Return to main menu"},
                                16},
                    MachineCase{"KalVolant",
                                '2',
                                "KAL VOLANT 1 Communications",
                                {"Transmit file to KAL VOLANT 1", "Receive file from KAL VOLANT 1",
                                 "Return to main menu"},
                                16},
                    MachineCase{"IbmPc",
                                '3',
                                "IBM PC Communications",
                                {"Transmit file to IBM PC", "Receive file from IBM PC",
                                 "Return to main menu"},
                                16},
                    MachineCase{"Apple",
                                '4',
                                "APPLE ][/][e Communications",
                                {"Receive file from APPLE ][/][e", "Return to main menu"},
                                14}),
    testing_support::CaseName{});

TEST_F(ShellFixture, AppleMenuHasNoThirdItem) {
    Seen before;
    Seen after;
    press('4');
    press('3', &before);
    press('2', &after);
    press('6');
    run();
    EXPECT_EQ(after.bells, before.bells + 1);
    EXPECT_EQ(after[4], rowWith(1, "APPLE ][/][e Communications"));
    // Row 12 is where a third item would stand.
    EXPECT_EQ(after[12], kBlankRow);
}

}  // namespace
}  // namespace shell_test
