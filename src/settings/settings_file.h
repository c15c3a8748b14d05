#pragma once

#include <array>
#include <string>
#include <string_view>

#include "files/dos.h"
#include "settings/line_speeds.h"

namespace settings {

// The settings file, in the current directory of the current drive.
inline constexpr std::string_view kSettingsFile = "BAUDRATE.DAT";

using SettingsValues = std::array<double, 4>;

// The four values of the settings file, as read. Throws FileError when the file is missing,
// cannot be read or ends before the fourth value; the file is closed on every path.
SettingsValues readSettingsFile(files::Dos& dos);

// True when every value is a line-speed index, 1 to 10 inclusive.
bool validSettings(const SettingsValues& values);

// One line of the settings file without its CR LF: the setting in number form, its fraction
// (if any) as read, never float noise (2.5 gives " 2.5 ").
std::string settingLine(float setting);

// Rewrites the settings file with the four settings. It must exist already: it is only ever
// rewritten, never created. The new contents go to a replacement file first (a host name that no
// DOS name matches, the settings file's permission bits), which then replaces the settings file
// in one rename, so a failure never leaves it empty or torn. Throws FileError on any failure.
void saveSettings(files::Dos& dos, const LineSpeeds& speeds);

}  // namespace settings
