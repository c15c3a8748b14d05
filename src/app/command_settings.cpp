/*
 * Widens no fault into a failure: whatever stops the settings from loading, the caller still gets
 * a full set of speeds.
 */
#include "app/command_settings.h"

#include <string>

#include "app/host_session.h"
#include "settings/settings_file.h"

namespace app {

settings::LineSpeeds commandSpeeds(files::Dos& dos, bool speedFromFile) {
    const settings::SettingsLoad load = settings::loadSettings(dos);
    if (load.values) {
        settings::LineSpeeds speeds{};
        for (std::size_t m = 0; m < speeds.size(); ++m) {
            speeds.at(m) = static_cast<float>(load.values->at(m));
        }
        return speeds;
    }
    // The complaint only adds words. With or without it, control goes on to the defaults below.
    if (speedFromFile && load.fault != settings::SettingsLoad::Fault::Missing) {
        complain(std::string(settings::kSettingsFile) +
                 " was not read: " + settings::settingsFaultWords(load) +
                 "; the line speed is the default, 9600 bit/s");
    }
    return settings::kDefaultSpeeds;
}

}  // namespace app
