#include "settings/line_speed_menu.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "console/key.h"
#include "console/menu_input.h"
#include "console/title_line.h"
#include "files/error.h"
#include "settings/line_speeds.h"
#include "settings/machines.h"
#include "settings/settings_file.h"

namespace settings {

namespace {

constexpr std::string_view kQuestion = "Do you wish to alter the line speed for";
constexpr std::string_view kDots = " .... ";
constexpr std::string_view kMarker = "<- CURRENT SETTING";
constexpr std::string_view kEntryPrompt =
    "Enter new selection (1 - 10) or <CR> to return to menu _";
constexpr std::string_view kSaved = "NEW BAUD RATES HAVE BEEN WRITTEN TO DISK FILE AS NEW DEFAULTS";
constexpr std::string_view kNotSaved =
    "UNABLE TO WRITE NEW BAUD RATES TO DISK - SETTINGS ARE ONLY TEMPORARY";

constexpr int kItemColumn = 14;
constexpr int kMachinePromptRow = 18;
constexpr int kRateColumn = 38;
constexpr int kMarkerColumn = 53;
constexpr int kEntryRow = 24;
constexpr int kHighestIndex = kLineSpeedCount;

int chooseMachine(console::Console& console) {
    console::startScreen(console, kQuestion);
    for (int m = 1; m <= kMachineCount; ++m) {
        // Machines 1 to 4 land on rows 8, 10, 12 and 14, above the prompt on row 18.
        console.place(6 + 2 * m, kItemColumn);
        console.write(machine(m).speedMenuItem, true);
    }
    console::menuPrompt(console, kMachinePromptRow);
    return console::menuKey(console, kMachineCount);
}

// The row of a setting's rate, 2s + 2, a half rounding up; a fraction falls between rows.
int markerRow(float setting) {
    // Setting 3 gives row 8, level with rate 3; setting 2.5 gives 7.5, floored to row 7, between
    // rates 2 and 3.
    return static_cast<int>(std::floor(2 * setting + 2 + 0.5f));
}

void drawRateScreen(console::Console& console, int machine, float setting) {
    // The parameter hides the function of the same name, hence the qualified call.
    console::startScreen(console, settings::machine(machine).speedMenuHeading);
    for (int i = 1; i <= kHighestIndex; ++i) {
        // Ten is one digit wider, so it starts a column earlier to line its last digit up.
        console.place(2 * i + 2, i == kHighestIndex ? kRateColumn - 1 : kRateColumn);
        console.writeNumber(i);
        console.write(kDots);
        console.write(rateText(i), true);
    }
    console.place(markerRow(setting), kMarkerColumn);
    console.write(kMarker, true);
}

void writeEntryPrompt(console::Console& console) {
    console.place(kEntryRow, 1);
    console.write(kEntryPrompt);
}

bool isDigit(const console::Key& key) {
    return key.code >= '0' && key.code <= '9';
}

// Reads digits until Enter: the index typed, or 0 for Enter on an empty entry.
int readEntry(console::Console& console) {
    writeEntryPrompt(console);
    int entry = 0;
    for (;;) {
        const console::Key key = console.waitKey();
        if (key.code == console::kEnter) {
            return entry;
        }
        // A leading zero is refused, so a result of 0 can only mean that nothing was typed; the
        // zero of 10 passes because the entry is 1 by then.
        if (!isDigit(key) || (key.code == '0' && entry == 0)) {
            console.bell();
            continue;
        }
        console.write(std::string(1, static_cast<char>(key.code)));
        // Typing 1 then 0 gives 10, while 1 then 2 gives 12 and is thrown out below. The entry is
        // at most 10 before each digit, so it never grows past 109.
        entry = entry * 10 + (key.code - '0');
        if (entry > kHighestIndex) {
            console.bell();
            console.place(kEntryRow, 1);
            // The digits are already on the screen, so the row is blanked and the prompt rewritten
            // before the entry starts again from nothing.
            console.writeBlankLine();
            writeEntryPrompt(console);
            entry = 0;
        }
    }
}

// The settings-save report closes every open file before it shows the failure.
void saveAndReport(console::Console& console, files::Dos& dos, const LineSpeeds& speeds) {
    console.clear();
    console::writeTitleLine(console);
    console.place(4, 1);
    try {
        saveSettings(dos, speeds);
        console.write(kSaved);
    } catch (const files::FileError&) {
        dos.closeAll();
        console.write(kNotSaved);
    }
    console.bell();
    console.standardPause();
}

}  // namespace

void lineSpeedMenu(console::Console& console, files::Dos& dos, LineSpeeds& speeds) {
    const int machine = chooseMachine(console);
    // A reference, not a copy: the assignment in the loop must reach the array that is saved
    // afterwards.
    float& setting = speeds[static_cast<std::size_t>(machine - 1)];
    for (;;) {
        drawRateScreen(console, machine, setting);
        const int entry = readEntry(console);
        if (entry == 0) {
            break;
        }
        // A fraction read from the settings file is replaced by a whole number only here; if
        // nothing is entered, it is saved as it stands.
        setting = static_cast<float>(entry);
    }
    saveAndReport(console, dos, speeds);
}

}  // namespace settings
