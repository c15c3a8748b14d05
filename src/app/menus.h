#pragma once

#include <span>
#include <string_view>

#include "protocol/station.h"

namespace app {

enum class Action { MachineMenu, LineSpeedMenu, Exit, Transmit, Receive, MainMenu };

struct MenuItem {
    std::string_view text;
    Action action;
    int machine = 0;  // the machine menu a main-menu item leads to
};

struct Menu {
    int machine;               // 0 for the main menu
    std::string_view heading;  // machine menus only
    int firstItemRow;
    int promptRow;
    std::span<const MenuItem> items;
};

const Menu& mainMenu();
// Machine 1..4.
const Menu& machineMenu(int machine);

// Clears the screen, draws the menu (a machine menu makes its machine the current one), rings
// with the prompt and returns the item whose key was pressed.
const MenuItem& takeChoice(const Menu& menu, protocol::Station& station);

}  // namespace app
