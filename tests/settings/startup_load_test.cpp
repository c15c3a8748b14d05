/*
 * Runs settings::loadAtStartup on a BAUDRATE.DAT in a fresh directory and checks the speeds, the
 * screen and the file calls that result. A table of file contents drives the main test: load()
 * puts the case's file in place, presets the speeds and the cursor, then makes the call. Two
 * further tests use the plain fixture for a fraction's displayed rate and for a failing read.
 */
#include "settings/startup_load.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/settings_fixture.h"
#include "support/case_name.h"

namespace settings_test {
namespace {

constexpr const char* kLoaded = "BAUD RATES HAVE BEEN SET FROM DISK AS FOLLOWS:";
constexpr const char* kDefaulted =
    "UNABLE TO READ BAUDRATE FILE ON DISK - DEFAULTS SET AS FOLLOWS:";

struct LoadCase {
    const char* what;
    std::optional<std::string> file;  // nothing: no settings file at all
    settings::LineSpeeds speeds;      // what the settings become
    // Tells apart cases whose speeds are equal: four tens read from disk and the defaults differ
    // just in the message shown.
    bool fromDisk;
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c) {
    return out << c.what;
}

class StartupLoadTest : public SettingsFixture, public testing::WithParamInterface<LoadCase> {
  protected:
    void load() {
        // An absent optional leaves the directory without the file, while an empty string makes a
        // file of no bytes; the table has both.
        if (GetParam().file) {
            a.write("BAUDRATE.DAT", *GetParam().file);
        }
        // No case expects a 3, so a setting the load leaves untouched fails the comparison.
        speeds = {3, 3, 3, 3};
        console.place(4, 1);
        settings::loadAtStartup(console, dos, speeds);
    }
};

TEST_P(StartupLoadTest, SetsTheSettingsAndShowsThem) {
    load();
    const LoadCase& c = GetParam();
    EXPECT_EQ(speeds, c.speeds);
    EXPECT_EQ(at(4, 1), c.fromDisk ? kLoaded : kDefaulted);
    const char* labels[] = {"KAL TAMBREL Communications = ", "KAL VOLANT 1 Communications = ",
                            "IBM PC Communications = ", "APPLE ][/][e Communications = "};
    for (int m = 0; m < 4; ++m) {
        // The setting keeps its fraction but the rate needs a whole index, so 2.5 is compared
        // unrounded above and rounded here.
        const std::string rate(
            settings::rateText(settings::roundIndex(c.speeds[static_cast<std::size_t>(m)])));
        EXPECT_EQ(at(8 + 2 * m, 1), "    " + std::string(labels[m]) + rate + " b.p.s");
    }
    for (int r : {2, 3, 5, 6, 7, 9, 11, 13, 15}) {
        EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    }
    // The cursor ends the last line; the file is closed on every way out.
    EXPECT_EQ(console.screen().row(), 15);
    EXPECT_EQ(console.screen().col(), 1);
    EXPECT_EQ(disk.calls(Call::Open), disk.calls(Call::Close));
    EXPECT_EQ(clock.slept(), console::kStandardPause * kPauseStep);
}

constexpr settings::LineSpeeds kDefaults = settings::kDefaultSpeeds;

// One bad value rejects the whole file: 5, 10, 11, 7 gives four defaults and drops the valid 5
// too. 0, 11 and -5 are refused, 1 and 10 accepted. A 1Ah ends the data, so the case with two
// values before it has too few. Its literal is split because \x1a7 would read as one hex escape.
INSTANTIATE_TEST_SUITE_P(
    SettingsFiles, StartupLoadTest,
    testing::Values(LoadCase{"no file", std::nullopt, kDefaults, false},
                    LoadCase{"as written", " 10 \r\n 10 \r\n 10 \r\n 10 \r\n\x1a", kDefaults, true},
                    LoadCase{"four lines", "5\r\n10\r\n1\r\n7\r\n", {5, 10, 1, 7}, true},
                    LoadCase{"third value 11", "5\r\n10\r\n11\r\n7\r\n", kDefaults, false},
                    LoadCase{"third value 0", "5\r\n10\r\n0\r\n7\r\n", kDefaults, false},
                    LoadCase{"three lines", "5\r\n10\r\n1\r\n", kDefaults, false},
                    LoadCase{"commas on one line", "5,6,7,8", {5, 6, 7, 8}, true},
                    LoadCase{"blanks on one line", "5 6 7 8\r\n", {5, 6, 7, 8}, true},
                    LoadCase{"a fifth line", "5\r\n6\r\n7\r\n8\r\n99\r\n", {5, 6, 7, 8}, true},
                    LoadCase{"letters after a value", "7x\r\n7\r\n7\r\n7\r\n", {7, 7, 7, 7}, true},
                    LoadCase{"letters only", "abc\r\n7\r\n7\r\n7\r\n", kDefaults, false},
                    LoadCase{"1Ah after the second value",
                             "5\r\n6\r\n\x1a"
                             "7\r\n8\r\n",
                             kDefaults, false},
                    LoadCase{"a fraction", "5\r\n2.5\r\n1\r\n7\r\n", {5, 2.5f, 1, 7}, true},
                    LoadCase{"line feeds alone", "5\n6\n7\n8\n", kDefaults, false},
                    LoadCase{"an empty line", "5\r\n\r\n7\r\n8\r\n", kDefaults, false},
                    LoadCase{"empty file", "", kDefaults, false},
                    LoadCase{"negative", "-5\r\n6\r\n7\r\n8\r\n", kDefaults, false}),
    testing_support::SpelledName<&LoadCase::what>{});

// The table test builds its expected text with rateText and roundIndex; the literals here pin the
// text itself, with 2.5 shown as 110.
TEST_F(SettingsFixture, AFractionShowsTheRateOfItsRoundedIndex) {
    a.write("BAUDRATE.DAT", "5\r\n10\r\n2.5\r\n7\r\n");
    console.place(4, 1);
    settings::loadAtStartup(console, dos, speeds);
    EXPECT_EQ(at(8, 5), "KAL TAMBREL Communications =  300 b.p.s");
    EXPECT_EQ(at(10, 5), "KAL VOLANT 1 Communications = 9600 b.p.s");
    EXPECT_EQ(at(12, 5), "IBM PC Communications =  110 b.p.s");
    EXPECT_EQ(at(14, 5), "APPLE ][/][e Communications = 1200 b.p.s");
}

TEST_F(SettingsFixture, AnUnreadableDiskMeansDefaults) {
    a.write("BAUDRATE.DAT", "5\r\n6\r\n7\r\n8\r\n");
    // The file holds four valid speeds, so the defaults expected below can come only from the
    // failed read.
    disk.failWith(Call::Pread, EIO);
    speeds = {1, 1, 1, 1};
    console.place(4, 1);
    settings::loadAtStartup(console, dos, speeds);
    EXPECT_EQ(speeds, settings::kDefaultSpeeds);
    EXPECT_EQ(at(4, 1), kDefaulted);
    EXPECT_EQ(dos.closeAll(), 0);
    EXPECT_EQ(disk.calls(Call::Open), disk.calls(Call::Close));
}

}  // namespace
}  // namespace settings_test
