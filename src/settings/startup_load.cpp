#include "settings/startup_load.h"

#include <array>
#include <string>
#include <string_view>

#include "settings/machines.h"
#include "settings/settings_file.h"

namespace settings {

namespace {

constexpr std::string_view kLoaded = "BAUD RATES HAVE BEEN SET FROM DISK AS FOLLOWS:";
constexpr std::string_view kDefaulted =
    "UNABLE TO READ BAUDRATE FILE ON DISK - DEFAULTS SET AS FOLLOWS:";

constexpr int kFirstSpeedRow = 8;
constexpr int kSpeedColumn = 5;

}  // namespace

// A missing, unreadable, short or out-of-range settings file leaves every setting at its
// default; no single value of a bad file is taken.
void loadAtStartup(console::Console& console, files::Dos& dos, LineSpeeds& speeds) {
    speeds = kDefaultSpeeds;
    const SettingsLoad load = loadSettings(dos);
    const bool loaded = load.values.has_value();
    if (loaded) {
        for (std::size_t m = 0; m < speeds.size(); ++m) {
            speeds[m] = static_cast<float>(load.values->at(m));
        }
    }
    console.write(loaded ? kLoaded : kDefaulted, true);
    for (std::size_t m = 0; m < speeds.size(); ++m) {
        console.place(kFirstSpeedRow + 2 * static_cast<int>(m), kSpeedColumn);
        console.write(std::string(kMachines.at(m).speedLabel) +
                          std::string(rateText(roundIndex(speeds[m]))) + " b.p.s",
                      true);
    }
    console.standardPause();
}

}  // namespace settings
