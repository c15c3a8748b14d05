/*
 * Checks how the four line speeds are written to BAUDRATE.DAT, read back, and judged when the file
 * is bad. A save is compared byte for byte, and each place where it can fail is tried by making
 * one kind of disk call fail, after which the old file must still be whole. Reading is checked at
 * two levels: readSettingsFile throws on failure, while loadSettings returns either values or a
 * fault that settingsFaultWords turns into text. Counts of open and close calls show that a failed
 * read leaves no file open.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/error.h"
#include "settings/settings_fixture.h"
#include "support/case_name.h"
#include "support/file_error.h"

using testing_support::fileErrorCode;

namespace settings_test {
namespace {

using SettingsFile = SettingsFixture;

TEST_F(SettingsFile, AllDefaultsSaveAsExactlyTwentyFiveBytes) {
    a.write("BAUDRATE.DAT", "anything");
    settings::saveSettings(dos, settings::kDefaultSpeeds);
    EXPECT_EQ(settingsBytes(), bytes(defaultFile()));
    // Four lines of " 10 " with CR LF take 6 bytes each, and the 1Ah end mark makes 25.
    EXPECT_EQ(settingsBytes().size(), 25u);
}

TEST_F(SettingsFile, EachSettingIsALineInNumberForm) {
    a.write("BAUDRATE.DAT", defaultFile());
    settings::saveSettings(dos, settings::LineSpeeds{7, 1, 2.5f, 10});
    // Number form puts a blank before and after the value, and a fraction is kept, not rounded.
    EXPECT_EQ(settingsBytes(), bytes(" 7 \r\n 1 \r\n 2.5 \r\n 10 \r\n\x1a"));
}

TEST_F(SettingsFile, AFractionReadFromTheFileIsWrittenBackAsRead) {
    // None of these has an exact float: 2.7 is held as about 2.70000005. The line must carry the
    // short form, or a value would change its text each time it was loaded and saved.
    for (const char* value : {"2.7", "3.3", "9.99", "1.1"}) {
        EXPECT_EQ(settings::settingLine(std::stof(value)), std::string(" ") + value + " ");
    }
}

TEST_F(SettingsFile, ASaveFailsWhenThereIsNoSettingsFileAndCreatesNone) {
    EXPECT_EQ(fileErrorCode([&] { settings::saveSettings(dos, settings::kDefaultSpeeds); }),
              files::kFileNotFound);
    EXPECT_FALSE(a.exists("BAUDRATE.DAT"));
    // The directory must be quite empty, so a temporary file left behind would fail here too.
    EXPECT_TRUE(std::filesystem::is_empty(a.path()));
}

TEST_F(SettingsFile, ASaveKeepsTheHostNameOfTheSettingsFile) {
    // The host name is in lower case while the program asks for BAUDRATE.DAT. The save must find
    // this file and put the new one under the same spelling, not add a second file beside it.
    a.write("baudrate.dat", defaultFile());
    settings::saveSettings(dos, settings::LineSpeeds{5, 5, 5, 5});
    EXPECT_EQ(a.read("baudrate.dat"), bytes(" 5 \r\n 5 \r\n 5 \r\n 5 \r\n\x1a"));
    EXPECT_FALSE(a.exists("BAUDRATE.DAT"));
}

TEST_F(SettingsFile, ASaveBesideAFileNamedLikeTheOldTemporaryLeavesItAlone) {
    a.write("BAUDRATE.DAT", defaultFile());
    a.write("BAUDRATE.$$$", "the operator's own");
    // Sets permissions that the replaced file must still have after the save.
    std::filesystem::permissions(a / "BAUDRATE.DAT", std::filesystem::perms(0600));
    settings::saveSettings(dos, settings::LineSpeeds{5, 5, 5, 5});
    EXPECT_EQ(settingsBytes(), bytes(" 5 \r\n 5 \r\n 5 \r\n 5 \r\n\x1a"));
    EXPECT_EQ(a.read("BAUDRATE.$$$"), bytes("the operator's own"));
    EXPECT_EQ(std::filesystem::status(a / "BAUDRATE.DAT").permissions(),
              std::filesystem::perms(0600));
    // The full list of names shows that the save left no file of its own.
    EXPECT_EQ(a.names(), (std::vector<std::string>{"BAUDRATE.$$$", "BAUDRATE.DAT"}));
}

// Wherever a save fails, the old settings file stays whole and no temporary file is left.
struct SaveFailure {
    const char* what;
    Call call;
    int errnum;
    // How many calls of this kind succeed before one fails; 0 fails the first.
    int skip;
};

class SaveFailureTest : public SettingsFixture, public testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveFailureTest, LeavesTheOldFileWhole) {
    const std::string old = " 3 \r\n 4 \r\n 5 \r\n 6 \r\n\x1a";
    a.write("BAUDRATE.DAT", old);
    // The fault is armed after the old file is in place, so it can only strike the save.
    disk.failWith(GetParam().call, GetParam().errnum, GetParam().skip);
    // The defaults differ from the old contents in all four lines, so even a partly written file
    // would be noticed below.
    EXPECT_THROW(settings::saveSettings(dos, settings::kDefaultSpeeds), files::FileError);
    disk.heal(GetParam().call);
    EXPECT_EQ(settingsBytes(), bytes(old));
    EXPECT_EQ(a.names(), std::vector<std::string>{"BAUDRATE.DAT"});
    EXPECT_EQ(dos.closeAll(), 0);
}

// The skip counts follow the steps of a save. The first open is the existence test, so skipping
// one reaches the open for writing. Each line is one write and the end mark is the fifth, so a
// skip of 2 fails the third line and a skip of 4 fails the mark. The later cases fail the steps
// that finish the new file and put it in place: permissions, sync and rename.
INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureTest,
    testing::Values(SaveFailure{"existence test refused", Call::Open, EACCES, 0},
                    SaveFailure{"write-protected disk", Call::Open, EROFS, 1},
                    SaveFailure{"disk full on the first line", Call::Pwrite, ENOSPC, 0},
                    SaveFailure{"disk full on the third line", Call::Pwrite, ENOSPC, 2},
                    SaveFailure{"disk full on the end mark", Call::Pwrite, ENOSPC, 4},
                    SaveFailure{"media error", Call::Pwrite, EIO, 1},
                    SaveFailure{"permissions unreadable", Call::Permissions, EIO, 0},
                    SaveFailure{"permissions refused", Call::SetPermissions, EPERM, 0},
                    SaveFailure{"sync fails", Call::Fsync, EIO, 0},
                    SaveFailure{"rename refused", Call::Rename, EACCES, 0}),
    testing_support::SpelledName<&SaveFailure::what>{});

TEST_F(SettingsFile, ADiskThatFillsUpHalfwayNeverTearsTheFile) {
    const std::string old = " 3 \r\n 4 \r\n 5 \r\n 6 \r\n\x1a";
    a.write("BAUDRATE.DAT", old);
    // Room for 12 bytes takes two of the 6-byte lines, so the save runs out at the third.
    disk.setRoom(12);
    EXPECT_THROW(settings::saveSettings(dos, settings::kDefaultSpeeds), files::FileError);
    EXPECT_EQ(settingsBytes(), bytes(old));
}

TEST_F(SettingsFile, ReadsFourValuesAndClosesTheFile) {
    // Values with and without blanks around them both count, and the fifth is left unread.
    a.write("BAUDRATE.DAT", "5\r\n10\r\n1\r\n7\r\n 9 \r\n");
    EXPECT_EQ(settings::readSettingsFile(dos), (settings::SettingsValues{5, 10, 1, 7}));
    EXPECT_EQ(disk.calls(Call::Open), disk.calls(Call::Close));
}

TEST_F(SettingsFile, AShortFileFailsAndIsClosedAllTheSame) {
    a.write("BAUDRATE.DAT", "5\r\n10\r\n1\r\n");
    // The fourth value is missing, which is an error and not a 0.
    EXPECT_THROW(settings::readSettingsFile(dos), files::FileError);
    EXPECT_EQ(disk.calls(Call::Open), 1);
    EXPECT_EQ(disk.calls(Call::Close), 1);
}

// A settings file of many megabytes without an early 1Ah: only what the four values need is
// read. The tails are sparse, so the files cost no disk.
TEST_F(SettingsFile, ABigFileIsReadOnlyAsFarAsTheFourValues) {
    constexpr long kMegabyte = 1024 * 1024;
    // The reader fetches the file in pieces of this size, so one piece is the least a read can
    // cost.
    constexpr long kChunk = files::TextCursor::kChunk;
    struct Case {
        const char* what;
        std::string start;
        long size;
        settings::SettingsValues values;
        // Upper limit on the bytes fetched, not an exact count.
        long mostRead;
    };
    const std::vector<Case> cases = {
        {"four good lines, then 00h",
         " 5 \r\n 6 \r\n 7 \r\n 8 \r\n",
         100 * kMegabyte,
         {5, 6, 7, 8},
         kChunk},
        // The fourth value is all the 00h bytes: it ends only with the file.
        {"three good lines, then 00h",
         " 5 \r\n 6 \r\n 7 \r\n",
         10 * kMegabyte,
         {5, 6, 7, 0},
         10 * kMegabyte},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        a.write("BAUDRATE.DAT", c.start);
        // Growing the file this way fills the new part with 00h bytes, which stand where an end
        // mark would otherwise be.
        std::filesystem::resize_file(a / "BAUDRATE.DAT", static_cast<std::uintmax_t>(c.size));
        // The counter runs on across cases, so each one starts it from zero.
        disk.bytesRead = 0;
        EXPECT_EQ(settings::readSettingsFile(dos), c.values);
        EXPECT_LE(disk.bytesRead, c.mostRead);
        // Guards the limit above: a counter that never moved would pass it.
        EXPECT_GT(disk.bytesRead, 0);
    }
}

TEST(ValidSettings, OnlyIndexesOneToTenInclusive) {
    EXPECT_TRUE(settings::validSettings({1, 10, 2.5, 7}));
    EXPECT_FALSE(settings::validSettings({1, 10, 11, 7}));
    EXPECT_FALSE(settings::validSettings({1, 10, 0, 7}));
    EXPECT_FALSE(settings::validSettings({0.99, 5, 5, 5}));
    EXPECT_FALSE(settings::validSettings({5, 5, 5, 10.01}));
}

}  // namespace
}  // namespace settings_test

namespace settings_test {
namespace {

// One bad file, the fault it must be given and the exact words that explain it.
struct FaultCase {
    const char* name;
    const char* file;
    settings::SettingsLoad::Fault fault;
    const char* words;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
    return out << c.name;
}

class SettingsFault : public SettingsFixture, public testing::WithParamInterface<FaultCase> {};

// Why a file that is there was not taken, as the command line says it.
TEST_P(SettingsFault, SaysWhyTheFileWasNotTaken) {
    const FaultCase& c = GetParam();
    a.write("BAUDRATE.DAT", c.file);
    const settings::SettingsLoad load = settings::loadSettings(dos);
    // A file with any fault yields no values at all, even when some of its lines were good.
    EXPECT_FALSE(load.values);
    EXPECT_EQ(load.fault, c.fault);
    EXPECT_EQ(settings::settingsFaultWords(load), c.words);
    EXPECT_EQ(disk.calls(Call::Open), disk.calls(Call::Close));
}

using Fault = settings::SettingsLoad::Fault;

// An LF alone does not end a value, so "8\n8\n8\n8\n" runs out before four are found. With a blank
// after each 8 the value does end, and the LF then reads as a 0, which is out of range. Both get
// the same words, because the line ends are the real cause. An end mark stops the reading even if
// more values follow it, and letters read as 0.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFault,
    testing::Values(FaultCase{"lf_line_ends", "8\n8\n8\n8\n\x1a", Fault::EndsEarly,
                              "its lines end in LF alone, where each wants CR LF"},
                    // The LF after a blank is a value of its own, and reads as 0.
                    FaultCase{"lf_line_ends_after_blanks", " 8 \n 8 \n 8 \n 8 \n\x1a",
                              Fault::OutOfRange,
                              "its lines end in LF alone, where each wants CR LF"},
                    FaultCase{"lf_line_ends_without_end_mark", "8\n8\n", Fault::EndsEarly,
                              "its lines end in LF alone, where each wants CR LF"},
                    FaultCase{"three_lines", " 8 \r\n 8 \r\n 8 \r\n\x1a", Fault::EndsEarly,
                              "it ends after 3 of its 4 values"},
                    FaultCase{"end_mark_after_two", " 8 \r\n 8 \r\n\x1a 8 \r\n 8 \r\n",
                              Fault::EndsEarly, "it ends after 2 of its 4 values"},
                    FaultCase{"empty", "", Fault::EndsEarly, "it ends after 0 of its 4 values"},
                    FaultCase{"eleven", " 8 \r\n 8 \r\n 11 \r\n 8 \r\n\x1a", Fault::OutOfRange,
                              "value 3 (IBM PC), 11, is no line-speed index from 1 to 10"},
                    FaultCase{"letters", "fast\r\n 8 \r\n 8 \r\n 8 \r\n\x1a", Fault::OutOfRange,
                              "value 1 (KAL TAMBREL), 0, is no line-speed index from 1 to 10"},
                    FaultCase{"fraction", " 8 \r\n 8 \r\n 8 \r\n 10.5 \r\n\x1a", Fault::OutOfRange,
                              "value 4 (APPLE ][/][e), 10.5, is no line-speed index from 1 to 10"}),
    testing_support::CaseName());

TEST_F(SettingsFixture, AGoodFileLoadsWithoutAFault) {
    a.write("BAUDRATE.DAT", " 5 \r\n 10 \r\n 1 \r\n 2.5 \r\n\x1a");
    const settings::SettingsLoad load = settings::loadSettings(dos);
    // Stops the test here if there are no values, since the next line dereferences them.
    ASSERT_TRUE(load.values);
    EXPECT_EQ(*load.values, (settings::SettingsValues{5, 10, 1, 2.5}));
    EXPECT_EQ(settings::settingsFaultWords(load), "");
}

TEST_F(SettingsFixture, AMissingFileAndOneThatCannotBeOpenedAreTold) {
    // This has to come before the file is written, while there is still none to find.
    EXPECT_EQ(settings::loadSettings(dos).fault, Fault::Missing);
    a.write("BAUDRATE.DAT", defaultFile());
    disk.failWith(Call::Open, EACCES);
    const settings::SettingsLoad refused = settings::loadSettings(dos);
    EXPECT_EQ(refused.fault, Fault::Unreadable);
    EXPECT_EQ(settings::settingsFaultWords(refused), "it cannot be read (file access refused 75)");
    // The open must work again, so that the next failure comes from reading a file that is already
    // open.
    disk.heal(Call::Open);
    disk.failWith(Call::Pread, EIO);
    // Taken before the failing load, so that the last check counts only that load's close.
    const int closes = disk.calls(Call::Close);
    EXPECT_EQ(settings::settingsFaultWords(settings::loadSettings(dos)),
              "it cannot be read (disk media error 72)");
    EXPECT_EQ(disk.calls(Call::Close), closes + 1);
}

}  // namespace
}  // namespace settings_test
