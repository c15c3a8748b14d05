#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key.h"
#include "files/dos.h"
#include "settings/line_speeds.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"
#include "support/test_disk.h"

namespace settings_test {

using Call = testing_support::TestDisk::Call;

inline constexpr std::chrono::microseconds kPauseStep{1};

// The test screen and keyboard, drive A: on a fresh directory, and the four settings.
struct SettingsFixture : testing::Test {
    testing_support::TempDir a;
    testing_support::TestDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', a.path().string()}}};
    testing_support::FakeClock clock;
    testing_support::ScriptedTerminal terminal;
    console::Console console{terminal, clock, kPauseStep};
    settings::LineSpeeds speeds = settings::kDefaultSpeeds;

    std::string row(int r) const { return console.screen().rowText(r); }
    // The text of a row from a column on, without the blanks that end it.
    std::string at(int r, int col) const {
        std::string text = row(r).substr(static_cast<std::size_t>(col - 1));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    std::vector<std::uint8_t> settingsBytes() const { return a.read("BAUDRATE.DAT"); }
};

inline std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The 25 bytes of a settings file with all four settings at 10.
inline std::string defaultFile() {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += " 10 \r\n";
    }
    return text + "\x1a";
}

}  // namespace settings_test
