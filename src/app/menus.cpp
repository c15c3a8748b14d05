/*
 * Holds the menus as fixed tables and shows one at a time, returning the item chosen. The machine
 * menus are computed from the settings table in two steps: first the item lists, then menus whose
 * spans point into those lists. takeChoice draws any of them the same way and uses the key's
 * number as a position in the item list, so the order of a table is also its key numbering.
 */
#include "app/menus.h"

#include <array>

#include "console/menu_input.h"
#include "console/title_line.h"
#include "settings/machines.h"

namespace app {

namespace {

constexpr std::string_view kItemSeparator = ") ";
constexpr int kItemColumn = 20;
constexpr int kHeadingRow = 4;

using settings::machine;

// An item's place here is the key that chooses it: the first is key 1, the exit key 6. The last
// two leave the machine number at its default of 0.
constexpr std::array<MenuItem, 6> kMainItems{{
    {machine(1).mainMenuItem, Action::MachineMenu, 1},
    {machine(2).mainMenuItem, Action::MachineMenu, 2},
    {machine(3).mainMenuItem, Action::MachineMenu, 3},
    {machine(4).mainMenuItem, Action::MachineMenu, 4},
    {"Change Line Speed Settings", Action::LineSpeedMenu},
    {"Exit to system", Action::Exit},
}};

// Six items two rows apart from row 6 end at row 16, so the prompt at row 18 stands clear below
// them. Adding an item means moving the prompt row too.
const Menu kMain{0, "", 6, 18, kMainItems};

constexpr int kMachineFirstItemRow = 8;
// The prompt four rows below the last item.
constexpr int kMachinePromptGap = 4;
// Room for transmit, receive and return; machineItems fills by index without a bounds check, so a
// fourth item needs a larger value.
constexpr std::size_t kMostMachineItems = 3;

// A machine menu's items: transmit (for a machine that receives from us), receive, return.
struct MachineItems {
    std::array<MenuItem, kMostMachineItems> items{};
    std::size_t count = 0;
};

// Items are packed without gaps. A partner that gets no transmit item has receive as key 1 and
// return as key 2; otherwise they are keys 2 and 3.
constexpr MachineItems machineItems(const settings::Machine& partner) {
    MachineItems result;
    if (partner.transmits()) {
        result.items[result.count++] = {partner.transmitItem, Action::Transmit};
    }
    result.items[result.count++] = {partner.receiveItem, Action::Receive};
    result.items[result.count++] = {"Return to main menu", Action::MainMenu};
    return result;
}

// Must outlive the menus built from it, since their spans point into these arrays instead of
// copying the items.
constexpr std::array<MachineItems, settings::kMachineCount> kMachineItems = [] {
    std::array<MachineItems, settings::kMachineCount> all{};
    for (std::size_t m = 0; m < all.size(); ++m) {
        all[m] = machineItems(settings::kMachines[m]);
    }
    return all;
}();

const std::array<Menu, settings::kMachineCount> kMachineMenus = [] {
    std::array<Menu, settings::kMachineCount> all{};
    for (std::size_t m = 0; m < all.size(); ++m) {
        const MachineItems& entry = kMachineItems[m];
        // With three items the last row is 8 + 2 * 2 = 12 and the prompt goes to row 16; with two
        // they are rows 10 and 14.
        const int lastItemRow = kMachineFirstItemRow + 2 * (static_cast<int>(entry.count) - 1);
        all[m] = {static_cast<int>(m) + 1, settings::kMachines[m].menuHeading, kMachineFirstItemRow,
                  lastItemRow + kMachinePromptGap,
                  std::span<const MenuItem>(entry.items.data(), entry.count)};
    }
    return all;
}();

}  // namespace

const Menu& mainMenu() {
    return kMain;
}

const Menu& machineMenu(int machine) {
    // Machine numbers start at 1 and the array at 0. A number out of range throws
    // std::out_of_range; 0 does too, because -1 becomes a huge index.
    return kMachineMenus.at(static_cast<std::size_t>(machine - 1));
}

const MenuItem& takeChoice(const Menu& menu, protocol::Station& station) {
    console::Console& con = station.console;
    con.clear();
    console::writeTitleLine(con);
    if (menu.machine != 0) {
        // Only a machine menu sets the current machine, so going back to the main menu leaves the
        // last one in place.
        station.machine = menu.machine;
        con.place(kHeadingRow, 1);
        con.write(menu.heading, true);
    }
    for (std::size_t k = 0; k < menu.items.size(); ++k) {
        con.place(menu.firstItemRow + 2 * static_cast<int>(k), kItemColumn);
        con.writeNumber(static_cast<double>(k + 1));
        con.write(kItemSeparator);
        con.write(menu.items[k].text, true);
    }
    console::menuPrompt(con, menu.promptRow);
    // The item count is passed along as the number of choices, and the key comes back counted from
    // 1, hence the subtraction below.
    const int key = console::menuKey(con, static_cast<int>(menu.items.size()));
    return menu.items[static_cast<std::size_t>(key - 1)];
}

}  // namespace app
