#include "app/station_run.h"

#include <string_view>

#include "app/menus.h"
#include "console/title_line.h"
#include "serial/uart.h"
#include "settings/line_speed_menu.h"
#include "settings/startup_load.h"
#include "transfer/receive.h"
#include "transfer/transmit.h"

namespace app {

namespace {

constexpr std::string_view kCompletion = "    TAVREN FILE TRANSFER SYSTEM COMPLETED     ";

void startUp(protocol::Station& station) {
    console::Console& con = station.console;
    con.clear();
    console::writeTitleLine(con);
    // Shown before the settings file is read, which may take a while.
    con.showNow();
    con.place(4, 1);
    settings::loadAtStartup(con, station.dos, station.speeds);
    station.snapshot = serial::takeSnapshot(station.port);
}

// Returns when the operator goes back to the main menu.
void machineLoop(protocol::Station& station, int machine) {
    for (;;) {
        // Only a command-line run reports on how its files ended; the menus keep none.
        station.endings.files.clear();
        switch (takeChoice(machineMenu(machine), station).action) {
            case Action::Transmit:
                transfer::transmitOperation(station);
                break;
            case Action::Receive:
                transfer::receiveOperation(station);
                break;
            case Action::MainMenu:
            case Action::MachineMenu:
            case Action::LineSpeedMenu:
            case Action::Exit:
                return;
        }
    }
}

int exitSequence(protocol::Station& station) {
    console::Console& con = station.console;
    con.clear();
    con.place(12, 20);
    con.write(kCompletion, true);
    con.exitPause();
    con.clear();
    // No wait follows that would draw it: without an alternate screen the completion text would
    // stay on the terminal.
    con.showNow();
    serial::restoreSnapshot(station.port, station.snapshot);
    return station.dos.closeAll();
}

}  // namespace

int runStation(protocol::Station& station) {
    startUp(station);
    for (;;) {
        const MenuItem& item = takeChoice(mainMenu(), station);
        switch (item.action) {
            case Action::MachineMenu:
                machineLoop(station, item.machine);
                break;
            case Action::LineSpeedMenu:
                settings::lineSpeedMenu(station.console, station.dos, station.speeds);
                break;
            case Action::Exit:
                return exitSequence(station);
            case Action::Transmit:
            case Action::Receive:
            case Action::MainMenu:
                break;  // machine-menu items only
        }
    }
}

}  // namespace app
