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

using settings::machineTexts;

constexpr std::array<MenuItem, 6> kMainItems{{
    {machineTexts(1).mainMenuItem, Action::MachineMenu, 1},
    {machineTexts(2).mainMenuItem, Action::MachineMenu, 2},
    {machineTexts(3).mainMenuItem, Action::MachineMenu, 3},
    {machineTexts(4).mainMenuItem, Action::MachineMenu, 4},
    {"Change Line Speed Settings", Action::LineSpeedMenu},
    {"Exit to system", Action::Exit},
}};

constexpr std::array<MenuItem, 3> kTambrelItems{{
    {machineTexts(1).transmitItem, Action::Transmit},
    {machineTexts(1).receiveItem, Action::Receive},
    {"Return to main menu", Action::MainMenu},
}};

constexpr std::array<MenuItem, 3> kVolantItems{{
    {machineTexts(2).transmitItem, Action::Transmit},
    {machineTexts(2).receiveItem, Action::Receive},
    {"Return to main menu", Action::MainMenu},
}};

constexpr std::array<MenuItem, 3> kPcItems{{
    {machineTexts(3).transmitItem, Action::Transmit},
    {machineTexts(3).receiveItem, Action::Receive},
    {"Return to main menu", Action::MainMenu},
}};

// Nothing is ever transmitted to this machine.
constexpr std::array<MenuItem, 2> kAppleItems{{
    {machineTexts(4).receiveItem, Action::Receive},
    {"Return to main menu", Action::MainMenu},
}};

const Menu kMain{0, "", 6, 18, kMainItems};

const std::array<Menu, 4> kMachineMenus{{
    {1, machineTexts(1).menuHeading, 8, 16, kTambrelItems},
    {2, machineTexts(2).menuHeading, 8, 16, kVolantItems},
    {3, machineTexts(3).menuHeading, 8, 16, kPcItems},
    {4, machineTexts(4).menuHeading, 8, 14, kAppleItems},
}};

}  // namespace

const Menu& mainMenu() {
    return kMain;
}

const Menu& machineMenu(int machine) {
    return kMachineMenus.at(static_cast<std::size_t>(machine - 1));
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
    return menu.items[static_cast<std::size_t>(key - 1)];
}

}  // namespace app
