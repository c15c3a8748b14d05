#pragma once

#include <array>
#include <cstddef>
#include <optional>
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

// The settings file as the start-up takes it: its four values when it reads whole and all of
// them are in range, else why not.
struct SettingsLoad {
    enum class Fault { None, Missing, Unreadable, EndsEarly, OutOfRange };

    std::optional<SettingsValues> values;
    Fault fault = Fault::None;
    int code = 0;             // Unreadable: the error code
    std::size_t counted = 0;  // EndsEarly: the values read; OutOfRange: the machine, from 1
    double value = 0;         // OutOfRange: the value read
    // EndsEarly or OutOfRange: the values took LFs that follow no CR, where CR LF belongs (a
    // file written with LF line ends reads as its first value alone, or as values of LFs).
    bool lfLineEnds = false;
};

// Never throws; the file is closed on every path.
SettingsLoad loadSettings(files::Dos& dos);

// Why the file was not taken, in words ("its lines end in LF alone, not CR LF"); empty when it
// was.
std::string settingsFaultWords(const SettingsLoad& load);

// One line of the settings file without its CR LF: the setting in number form, its fraction
// (if any) as read, never float noise (2.5 gives " 2.5 ").
std::string settingLine(float setting);

// Rewrites the settings file with the four settings. It must exist already: it is only ever
// rewritten, never created. The new contents go to a replacement file first (a host name that no
// DOS name matches, the settings file's permission bits), which then replaces the settings file
// in one rename, so a failure never leaves it empty or torn. Throws FileError on any failure.
void saveSettings(files::Dos& dos, const LineSpeeds& speeds);

}  // namespace settings
