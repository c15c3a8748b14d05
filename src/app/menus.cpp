#include "app/menus.h"

#include <array>

#include "console/menu_input.h"
#include "console/title_line.h"

namespace app {

namespace {

constexpr std::string_view kItemSeparator = ") ";
constexpr int kItemColumn = 20;
constexpr int kHeadingRow = 4;

constexpr std::array<MenuItem, 6> kMainItems{{
    {"KAL TAMBREL Communications", Action::MachineMenu, 1},
    {"KAL VOLANT 1 Communications", Action::MachineMenu, 2},
    {"IBM Personal Computer Communications", Action::MachineMenu, 3},
    {"APPLE ][/][e Communications", Action::MachineMenu, 4},
    {"Change Line Speed Settings", Action::LineSpeedMenu},
    {"Exit to system", Action::Exit},
}};

constexpr std::array<MenuItem, 3> kTambrelItems{{
    {"Transmit file to KAL TAMBREL", Action::Transmit},
    {"Receive file from KAL TAMBREL", Action::Receive},
    {"Return to main menu", Action::MainMenu},
}};

constexpr std::array<MenuItem, 3> kVolantItems{{
    {"Transmit file to KAL VOLANT 1", Action::Transmit},
    {"Receive file from KAL VOLANT 1", Action::Receive},
    {"Return to main menu", Action::MainMenu},
}};

constexpr std::array<MenuItem, 3> kPcItems{{
    {"Transmit file to IBM PC", Action::Transmit},
    {"Receive file from IBM PC", Action::Receive},
    {"Return to main menu", Action::MainMenu},
}};

// Nothing is ever transmitted to this machine.
constexpr std::array<MenuItem, 2> kAppleItems{{
    {"Receive file from APPLE ][/][e", Action::Receive},
    {"Return to main menu", Action::MainMenu},
}};

const Menu kMain{0, "", 6, 18, kMainItems};

const std::array<Menu, 4> kMachineMenus{{
    {1, "KAL TAMBREL Communications", 8, 16, kTambrelItems},
    {2, "KAL VOLANT 1 Communications", 8, 16, kVolantItems},
    {3, "IBM PC Communications", 8, 16, kPcItems},
    {4, "APPLE ][/][e Communications", 8, 14, kAppleItems},
}};

}  // namespace

const Menu& mainMenu() {
    return kMain;
}

const Menu& machineMenu(int machine) {
    return kMachineMenus.at(machine - 1);
}

const MenuItem& takeChoice(const Menu& menu, protocol::Station& station) {
    console::Console& con = station.console;
    con.clear();
    console::writeTitleLine(con);
    if (menu.machine != 0) {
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
    const int key = console::menuKey(con, static_cast<int>(menu.items.size()));
    return menu.items[key - 1];
}

}  // namespace app
