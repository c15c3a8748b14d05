/*
 * Reads, judges and rewrites the four numbers of the settings file through files::Dos.
 * loadSettings turns a FileError into a Fault in its result, which settingsFaultWords puts into a
 * phrase; readSettingsFile and saveSettings let the error go on to the caller. loadSettings checks
 * the range itself, while readSettingsFile returns the numbers unchecked, for validSettings to
 * judge. A save takes effect only at its final commit.
 */
#include "settings/settings_file.h"

#include <algorithm>
#include <charconv>

#include "console/screen.h"
#include "files/error.h"
#include "files/error_names.h"
#include "settings/line_speeds.h"
#include "settings/machines.h"

namespace settings {

namespace {

// The first failure is the one reported; cleaning up after it must not hide it.
void closeQuietly(files::Dos& dos, files::Handle file) {
    try {
        dos.close(file);
    } catch (const files::FileError&) {
    }
}

// NaN is no index either.
bool isIndex(double value) {
    // Both comparisons are false for NaN. Fractions pass: 2.5 is in range as well as 2.
    return value >= 1 && value <= kLineSpeedCount;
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
    // Outside the try, so a failing close reaches the caller without a second close of the same
    // handle.
    dos.close(in);
    return values;
}

SettingsLoad loadSettings(files::Dos& dos) {
    using Fault = SettingsLoad::Fault;
    SettingsLoad load;
    files::Handle in = 0;
    try {
        in = dos.openRead(kSettingsFile);
    } catch (const files::FileError& error) {
        load.fault = error.code == files::kFileNotFound ? Fault::Missing : Fault::Unreadable;
        load.code = error.code;
        return load;
    }
    SettingsValues values{};
    try {
        for (double& value : values) {
            value = dos.readNumber(in);
            // Counts only the reads that succeeded: when the third one throws, counted stays at 2.
            ++load.counted;
        }
    } catch (const files::FileError& error) {
        load.fault = error.code == files::kInputPastEnd ? Fault::EndsEarly : Fault::Unreadable;
        load.code = error.code;
        load.lfLineEnds = load.fault == Fault::EndsEarly && dos.bareLineFeeds(in) > 0;
        closeQuietly(dos, in);
        return load;
    }
    // Asked while the handle is still open, but passed on only if a value proves out of range, so
    // a file with four good values is not faulted for its LFs.
    const bool lfLineEnds = dos.bareLineFeeds(in) > 0;
    try {
        dos.close(in);
    } catch (const files::FileError& error) {
        load.fault = Fault::Unreadable;
        load.code = error.code;
        return load;
    }
    // The first bad value ends the check: 3, 12, 0, 5 gives counted 2 and value 12.
    for (std::size_t m = 0; m < values.size(); ++m) {
        if (!isIndex(values[m])) {
            load.fault = Fault::OutOfRange;
            load.lfLineEnds = lfLineEnds;
            load.counted = m + 1;
            load.value = values[m];
            return load;
        }
    }
    // Set only here, so values being present means that the file read whole, closed without error
    // and held four numbers in range.
    load.values = values;
    return load;
}

std::string settingsFaultWords(const SettingsLoad& load) {
    using Fault = SettingsLoad::Fault;
    switch (load.fault) {
        case Fault::None:
            return {};
        case Fault::Missing:
            return "there is no such file";
        case Fault::Unreadable: {
            const files::ErrorName* name = files::errorName(load.code);
            return "it cannot be read (" + (name != nullptr ? std::string(name->words) : "error") +
                   " " + std::to_string(load.code) + ")";
        }
        case Fault::EndsEarly:
        case Fault::OutOfRange:
            break;
    }
    if (load.lfLineEnds) {
        return "its lines end in LF alone, where each wants CR LF";
    }
    if (load.fault == Fault::EndsEarly) {
        return "it ends after " + std::to_string(load.counted) + " of its 4 values";
    }
    std::string number = console::numberForm(load.value);
    number.erase(0, number.find_first_not_of(' '));
    number.erase(number.find_last_not_of(' ') + 1);
    return "value " + std::to_string(load.counted) + " (" +
           std::string(kMachines.at(load.counted - 1).name) + "), " + number +
           ", is no line-speed index from 1 to 10";
}

bool validSettings(const SettingsValues& values) {
    return std::all_of(values.begin(), values.end(), isIndex);
}

// The shortest decimal that gives the float back, so 2.5 is written as 2.5 and a setting read
// as 2.7 is not written as 2.700000047683716.
std::string settingLine(float setting) {
    char digits[32];
    // to_chars writes no ending null, so written.ptr bounds the parse that follows.
    const auto written = std::to_chars(digits, digits + sizeof digits, setting);
    double value = 0;
    std::from_chars(digits, written.ptr, value);
    return console::numberForm(value);
}

void saveSettings(files::Dos& dos, const LineSpeeds& speeds) {
    // Throws when the file is missing, before any replacement is opened.
    dos.close(dos.openRead(kSettingsFile));
    const files::Handle out = dos.openReplacement(kSettingsFile);
    try {
        for (float setting : speeds) {
            dos.writeLine(out, settingLine(setting));
        }
    } catch (const files::FileError&) {
        // Closed without a commit, so the settings file keeps its old contents.
        closeQuietly(dos, out);
        throw;
    }
    dos.commitReplacement(out);
}

}  // namespace settings
