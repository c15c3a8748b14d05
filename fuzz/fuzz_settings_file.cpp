// BAUDRATE.DAT as any bytes: the item reader and the file layer agree on the four values (or
// on the file being unreadable), nothing after a 1Ah counts, the start-up load takes all four
// values of a good file or none, and a save of what was loaded reads back as loaded.

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/dos.h"
#include "files/error.h"
#include "files/text_items.h"
#include "harness/check.h"
#include "harness/drive_sandbox.h"
#include "harness/quiet_terminal.h"
#include "settings/line_speeds.h"
#include "settings/settings_file.h"
#include "settings/startup_load.h"
#include "support/fake_clock.h"

namespace {

using settings::SettingsValues;

const std::string kFileName(settings::kSettingsFile);

// Both readers return this, so a single == settles whether they agree. An unreadable file gives
// the default value, a false flag and zeros, so two failures compare equal wherever in the text
// they happened.
struct Reading {
    bool readable = false;
    SettingsValues values{};

    bool operator==(const Reading&) const = default;
};

// The four values by the item reader alone.
Reading itemReading(std::string_view bytes) {
    const std::string_view text = files::textOf(bytes);
    Reading reading{true, {}};
    std::size_t pos = 0;
    // Values are filled in file order, and a missing item drops those already read: a text without
    // its fourth item gives the same {} as one without its first.
    for (double& value : reading.values) {
        const auto item = files::readNumberItem(text, pos);
        if (!item) {
            return {};
        }
        // An item must use up at least one byte. Its end may equal text.size() but not pass it, so
        // the next call starts inside the text or exactly at its end.
        FUZZ_CHECK(item->next > pos && item->next <= text.size(),
                   "a number item that does not move on within the text");
        // NaN is unequal to itself, so one among the values would make two identical readings
        // compare as different.
        FUZZ_CHECK(!std::isnan(item->value), "a number item that reads as no number at all");
        value = item->value;
        pos = item->next;
    }
    return reading;
}

// Replaces the settings file on drive A and reads it through a Dos of its own. The bytes stay on
// the drive afterwards, so a caller that needs other contents there must put them back.
Reading fileReading(fuzzing::DriveSandbox& sandbox, const std::string& bytes) {
    sandbox.put('A', kFileName, bytes);
    files::Dos dos(sandbox.disk(), sandbox.drives());
    try {
        return {true, settings::readSettingsFile(dos)};
    } catch (const files::FileError& error) {
        FUZZ_CHECK(error.code == files::kInputPastEnd,
                   "a settings file unreadable for another reason than its end");
        return {};
    }
}

// One line of a saved file: a blank, digits, a fraction only when there is one, a blank, CR LF.
std::size_t savedLineEnd(const std::string& file, std::size_t at) {
    // Takes the start of one line and returns the start of the next: " 300 \r\n" read from 0 has
    // its digits at 1 to 3 and its closing blank at 4, and gives 7.
    FUZZ_CHECK(at < file.size() && file[at] == ' ', "a saved setting without its sign blank");
    ++at;
    const std::size_t digits = at;
    while (at < file.size() && std::isdigit(static_cast<unsigned char>(file[at]))) {
        ++at;
    }
    FUZZ_CHECK(at > digits, "a saved setting without digits");
    if (at < file.size() && file[at] == '.') {
        // The increment steps over the point first, so a bare "5." leaves `at` equal to `fraction`
        // and fails below.
        const std::size_t fraction = ++at;
        while (at < file.size() && std::isdigit(static_cast<unsigned char>(file[at]))) {
            ++at;
        }
        FUZZ_CHECK(at > fraction, "a saved setting with a point and no fraction");
    }
    // `at` is at most file.size() here, so compare cannot throw, and a file cut short compares
    // unequal.
    FUZZ_CHECK(file.compare(at, 3, " \r\n") == 0, "a saved setting not ended by a blank and CR LF");
    return at + 3;
}

void checkSaved(fuzzing::DriveSandbox& sandbox, const settings::LineSpeeds& speeds) {
    {
        files::Dos dos(sandbox.disk(), sandbox.drives());
        try {
            settings::saveSettings(dos, speeds);
        } catch (const files::FileError&) {
            FUZZ_CHECK(false, "saving loaded settings failed");
        }
    }
    // read() looks only at the drive and the name, so the size given here does not matter.
    const std::string saved = sandbox.read({'A', kFileName, 0});
    std::size_t at = 0;
    for (int line = 0; line < 4; ++line) {
        at = savedLineEnd(saved, at);
    }
    // npos takes in the whole rest of the file, so a fifth line or a second 1Ah fails as a missing
    // 1Ah does.
    FUZZ_CHECK(saved.compare(at, std::string::npos, "\x1A") == 0,
               "a saved settings file not ended by 1Ah alone");

    const Reading back = fileReading(sandbox, saved);
    FUZZ_CHECK(back.readable && settings::validSettings(back.values),
               "saved settings that do not read back as good");
    for (std::size_t m = 0; m < speeds.size(); ++m) {
        // The number form keeps seven significant digits.
        FUZZ_CHECK(std::fabs(back.values[m] - speeds[m]) <= 5e-7 * speeds[m],
                   "a saved setting that reads back as another value");
    }
}

// The load reads drive A itself, so the file there must hold the same bytes that `reading` was
// made from.
void checkStartupLoad(fuzzing::DriveSandbox& sandbox, const Reading& reading) {
    testing_support::FakeClock clock;
    fuzzing::QuietTerminal terminal;
    console::Console console(terminal, clock, std::chrono::microseconds{0});
    files::Dos dos(sandbox.disk(), sandbox.drives());
    // None of these equals the default of 10, so a failed load that leaves a setting untouched is
    // caught below.
    settings::LineSpeeds speeds{1, 2, 3, 4};
    console.place(4, 1);
    settings::loadAtStartup(console, dos, speeds);

    const bool loaded = reading.readable && settings::validSettings(reading.values);
    const std::string heading = console.screen().rowText(4);
    FUZZ_CHECK(heading.starts_with(loaded ? "BAUD RATES HAVE BEEN SET FROM DISK AS FOLLOWS:"
                                          : "UNABLE TO READ BAUDRATE FILE ON DISK - DEFAULTS"),
               "the start-up load shows the wrong outcome");
    for (std::size_t m = 0; m < speeds.size(); ++m) {
        // The file's doubles are narrowed to float before the exact comparison, since 0.1 as a
        // double differs from 0.1F.
        const float want = loaded ? static_cast<float>(reading.values[m]) : 10.0F;
        FUZZ_CHECK(speeds[m] == want, "a setting other than the file's or the default");
        // The index is checked before rateText gets it.
        const int index = settings::roundIndex(speeds[m]);
        FUZZ_CHECK(index >= 1 && index <= 10, "a setting that rounds to no line-speed index");
        const std::string row = console.screen().rowText(8 + 2 * static_cast<int>(m));
        FUZZ_CHECK(row.find(std::string(settings::rateText(index)) + " b.p.s") != std::string::npos,
                   "a rate shown that is not the setting's");
    }
    if (loaded) {
        checkSaved(sandbox, speeds);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::DriveSandbox sandbox;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Counted after the static sandbox exists, so whatever its construction opened belongs to the
    // baseline.
    const int descriptors = fuzzing::openDescriptors();

    const Reading byItems = itemReading(bytes);
    const Reading fromFile = fileReading(sandbox, bytes);
    FUZZ_CHECK(fromFile == byItems, "the file layer reads other values than the item reader");
    // For "300" the file becomes "300", 1Ah, "300" and must read as "300" alone. Input with a 1Ah
    // of its own already ends at that one.
    FUZZ_CHECK(fileReading(sandbox, bytes + '\x1A' + bytes) == fromFile,
               "bytes after the end of the text changed the reading");

    // The check above left the doubled contents on the drive, so the plain input goes back before
    // the load.
    sandbox.put('A', kFileName, bytes);
    checkStartupLoad(sandbox, fromFile);

    FUZZ_CHECK(fuzzing::openDescriptors() == descriptors, "a file descriptor leaked");
    sandbox.checkContained();
    sandbox.clear();
    return 0;
}
