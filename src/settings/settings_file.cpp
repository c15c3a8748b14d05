#include "settings/settings_file.h"

#include <charconv>

#include "console/screen.h"
#include "files/error.h"

namespace settings {

namespace {

// The first failure is the one reported; cleaning up after it must not hide it.
void closeQuietly(files::Dos& dos, files::Handle file) {
    try {
        dos.close(file);
    } catch (const files::FileError&) {
    }
}

}  // namespace

SettingsValues readSettingsFile(files::Dos& dos) {
    const files::Handle in = dos.openRead(kSettingsFile);
    SettingsValues values{};
    try {
        for (double& value : values) {
            value = dos.readNumber(in);
        }
    } catch (const files::FileError&) {
        closeQuietly(dos, in);
        throw;
    }
    dos.close(in);
    return values;
}

bool validSettings(const SettingsValues& values) {
    for (double value : values) {
        if (!(value >= 1 && value <= 10)) {
            return false;
        }
    }
    return true;
}

// The shortest decimal that gives the float back, so 2.5 is written as 2.5 and a setting read
// as 2.7 is not written as 2.700000047683716.
std::string settingLine(float setting) {
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, setting);
    double value = 0;
    std::from_chars(digits, written.ptr, value);
    return console::numberForm(value);
}

void saveSettings(files::Dos& dos, const LineSpeeds& speeds) {
    dos.close(dos.openRead(kSettingsFile));
    const files::Handle out = dos.openReplacement(kSettingsFile);
    try {
        for (float setting : speeds) {
            dos.writeLine(out, settingLine(setting));
        }
    } catch (const files::FileError&) {
        closeQuietly(dos, out);
        throw;
    }
    dos.commitReplacement(out);
}

}  // namespace settings
