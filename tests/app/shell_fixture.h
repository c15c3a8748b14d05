#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "app/station_run.h"
#include "console/console.h"
#include "support/station_fixture.h"

namespace shell_test {

using namespace std::chrono_literals;

// The screen and the station as the program left them when it polled for a key.
struct Seen {
    std::vector<std::string> rows;
    int bells = -1;
    int row = 0;
    int col = 0;
    int machine = 0;

    const std::string& operator[](int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }
};

// A row holding the text from the column on, blanks elsewhere.
inline std::string rowWith(int col, std::string_view text) {
    std::string row(static_cast<std::size_t>(col - 1), ' ');
    row += text;
    row.resize(80, ' ');
    return row;
}

inline const std::string kBlankRow(80, ' ');

inline std::string titleRow() {
    return rowWith(16,
                   "        TAVREN FILE TRANSFER SYSTEM         " + std::string(10, ' ') + "VB1.1");
}

// The program on the test screen with real pause lengths on the fake clock.
struct ShellFixture : testing::Test {
    testing_support::StationFixture f;
    console::Console con{f.terminal, f.clock, 20us};
    transfer::ConsoleOperator op{con};
    protocol::Station station{con, f.dos, f.port, op};

    Seen look() const {
        Seen seen;
        for (int r = 1; r <= console::kRows; ++r) {
            seen.rows.push_back(con.screen().rowText(r));
        }
        seen.bells = con.screen().bells();
        seen.row = con.screen().row();
        seen.col = con.screen().col();
        seen.machine = station.machine;
        return seen;
    }

    // Hands the key out at the next poll, keeping what the screen showed while it waited.
    void press(console::Key key, Seen* seen = nullptr) {
        f.terminal.press(key, [this, seen] {
            if (seen != nullptr) {
                *seen = look();
            }
            return true;
        });
    }
    void press(char c, Seen* seen = nullptr) { press(console::charKey(c), seen); }

    int run() { return app::runStation(station); }
};

}  // namespace shell_test
