/*
 * Checks the text side of the DOS file layer on real host directories: finding files by name,
 * reading items, writing lines and replacing a file through a temporary one. An open call gives a
 * handle, reads and writes take it, and close, closeAll or commitReplacement ends it, after which
 * its use is a bad file number. Failures are compared as the codes that fileErrorCode gives, 0 for
 * none. The fixture's disk can be told to fail a host call and keeps a log, from which the order
 * of calls is checked.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "console/console.h"
#include "files/dos.h"
#include "files/dos_fixture.h"
#include "files/dos_name.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"

namespace files_test {
namespace {

using DosText = DosFixture;

TEST_F(DosText, OpenForReadingIsTheExistenceTest) {
    EXPECT_EQ(fileErrorCode([&] { dos.openRead("DATA.TXT"); }), files::kFileNotFound);
    a.write("data.txt", "x");
    EXPECT_EQ(fileErrorCode([&] { dos.close(dos.openRead("DATA.TXT")); }), 0);
    EXPECT_EQ(fileErrorCode([&] { dos.close(dos.openRead("A:Data.Txt")); }), 0);
    // The blanks that pad the name part to eight columns do not count.
    EXPECT_EQ(fileErrorCode([&] { dos.close(dos.openRead("DATA    .TXT")); }), 0);
    // The prefix picks the drive, so the file written above is not found under B:.
    EXPECT_EQ(fileErrorCode([&] { dos.openRead("B:DATA.TXT"); }), files::kFileNotFound);
}

TEST_F(DosText, WrittenLinesEndInCrLfAndTheCommitAddsTheEndMark) {
    // The old text is longer than the new one, so a replacement that did not drop all of it would
    // leave a tail and fail the exact comparison below.
    a.write("notes.txt", "old contents that are longer");
    const files::Handle out = dos.openReplacement("NOTES.TXT");
    dos.writeLine(out, " 10 ");
    dos.writeLine(out, "");
    dos.commitReplacement(out);
    // Each line gets its own CR LF, the empty one included, and the commit adds a single 1Ah: 4 +
    // 2 + 2 + 1 = 9 bytes.
    EXPECT_EQ(a.read("notes.txt"), bytes(" 10 \r\n\r\n\x1a"));
    // The host's spelling notes.txt is kept; the name given to the open call does not become a
    // second file.
    EXPECT_FALSE(a.exists("NOTES.TXT"));
}

TEST_F(DosText, NewFilesGetTheCaseTheyWereGivenAndLongPartsAreCut) {
    dos.close(dos.openRecords("New.Txt"));
    // Each part is cut by itself: ten letters to eight, and TEXT to TEX.
    dos.close(dos.openRecords("b:ABCDEFGHIJ.TEXT"));
    // An extension of blanks counts as none, so the host name has no point either.
    dos.close(dos.openRecords("LIST    .   "));
    EXPECT_TRUE(a.exists("New.Txt"));
    EXPECT_TRUE(b.exists("ABCDEFGH.TEX"));
    EXPECT_TRUE(a.exists("LIST"));
}

TEST_F(DosText, ReadsNumberItemsThenFailsPastTheEnd) {
    // The 7 stands behind the 1Ah, which ends the text: atEnd holds as soon as 2.5 is read, and a
    // further read fails instead of giving 7.
    a.write("BAUDRATE.DAT", " 5 \r\n 2.5 \r\n\x1a 7 \r\n");
    const files::Handle in = dos.openRead("BAUDRATE.DAT");
    EXPECT_EQ(dos.readNumber(in), 5);
    EXPECT_FALSE(dos.atEnd(in));
    EXPECT_EQ(dos.readNumber(in), 2.5);
    EXPECT_TRUE(dos.atEnd(in));
    EXPECT_EQ(fileErrorCode([&] { dos.readNumber(in); }), files::kInputPastEnd);
    dos.close(in);
}

TEST_F(DosText, ReadsNameItemsUntilTheEnd) {
    a.write("LIST.TXT", "A.TXT,b:c.txt\r\n\"D,E\"\r\n");
    const files::Handle in = dos.openRead("LIST.TXT");
    std::vector<std::string> names;
    // The loop reads before it asks for the end, so it needs a file with at least one item; on an
    // empty file the first readName would fail, as the next test shows.
    do {
        names.push_back(dos.readName(in));
    } while (!dos.atEnd(in));
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b:c.txt", "D,E"}));
    EXPECT_EQ(fileErrorCode([&] { dos.readName(in); }), files::kInputPastEnd);
    dos.close(in);
}

TEST_F(DosText, AnEmptyFileIsAtEndAndHasNoItem) {
    a.write("EMPTY", "");
    const files::Handle in = dos.openRead("EMPTY");
    EXPECT_TRUE(dos.atEnd(in));
    EXPECT_EQ(fileErrorCode([&] { dos.readName(in); }), files::kInputPastEnd);
    dos.close(in);
}

TEST_F(DosText, HandlesAreCheckedForTheirUse) {
    a.write("OUT.TXT", "old");
    const files::Handle out = dos.openReplacement("OUT.TXT");
    // An open handle of the wrong kind is a bad mode; once it is closed, the same handle is a bad
    // number.
    EXPECT_EQ(fileErrorCode([&] { dos.readNumber(out); }), files::kBadFileMode);
    EXPECT_EQ(fileErrorCode([&] { dos.readRecord(out, 1); }), files::kBadFileMode);
    dos.close(out);
    EXPECT_EQ(fileErrorCode([&] { dos.writeLine(out, "late"); }), files::kBadFileNumber);
    EXPECT_EQ(fileErrorCode([&] { dos.close(out); }), 0);  // closing twice is harmless
}

TEST_F(DosText, CloseAllClosesEveryFileAndDiscardsAReplacement) {
    a.write("IN.TXT", "1");
    a.write("OUT.TXT", "old");
    const files::Handle in = dos.openRead("IN.TXT");
    const files::Handle out = dos.openReplacement("OUT.TXT");
    const files::Handle records = dos.openRecords("REC.DAT");
    dos.writeLine(out, "X");
    EXPECT_EQ(dos.closeAll(), 0);
    EXPECT_EQ(a.read("OUT.TXT"), bytes("old"));
    // The records file made by its open call stays, while the host file that held the uncommitted
    // X is gone.
    EXPECT_EQ(a.names(), (std::vector<std::string>{"IN.TXT", "OUT.TXT", "REC.DAT"}));
    for (files::Handle h : {in, out, records}) {
        EXPECT_EQ(fileErrorCode([&] { dos.sync(h); }), files::kBadFileNumber);
    }
}

TEST_F(DosText, CloseAllGoesOnPastAFailureAndReportsIt) {
    const files::Handle first = dos.openNewRecords("ONE.BIN");
    const files::Handle second = dos.openNewRecords("TWO.BIN");
    // The host's ENOSPC comes out as kDiskFull. Both handles must be given up all the same, and
    // the two logged closes show that the first failure did not end the round.
    disk.failWith(Call::Close, ENOSPC);
    EXPECT_EQ(dos.closeAll(), files::kDiskFull);
    for (files::Handle h : {first, second}) {
        EXPECT_EQ(fileErrorCode([&] { dos.sync(h); }), files::kBadFileNumber);
    }
    EXPECT_EQ(disk.calls(Call::Close), 2);
}

TEST_F(DosText, RemoveDeletesWhateverCaseTheHostFileHas) {
    EXPECT_EQ(fileErrorCode([&] { dos.remove("GONE.TXT"); }), files::kFileNotFound);
    a.write("old.txt", "x");
    dos.remove("OLD.TXT");
    EXPECT_FALSE(a.exists("old.txt"));
}

TEST_F(DosText, AReplacementIsSyncedThenRenamedOverTheOldFile) {
    a.write("baudrate.dat", "old");
    const files::Handle out = dos.openReplacement("BAUDRATE.DAT");
    dos.writeLine(out, "new");
    dos.commitReplacement(out);
    EXPECT_EQ(a.read("baudrate.dat"), bytes("new\r\n\x1a"));
    EXPECT_EQ(a.names(), std::vector<std::string>{"baudrate.dat"});
    // Gives the index of the first logged call of this kind, or -1 when there was none, so that
    // two indices tell the order.
    const auto first = [&](Call call) {
        for (std::size_t i = 0; i < disk.log.size(); ++i) {
            if (disk.log[i].first == call) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // Without this check a missing fsync would give -1, and a rename at any index would pass as
    // the later one.
    EXPECT_GE(first(Call::Fsync), 0);
    // Were the rename first, a crash between the two could leave the file's name on contents that
    // never reached the disk.
    EXPECT_GT(first(Call::Rename), first(Call::Fsync));
    // A replacement needs an old file to replace; it does not make a new one.
    EXPECT_EQ(fileErrorCode([&] { dos.openReplacement("MISSING.DAT"); }), files::kFileNotFound);
    EXPECT_EQ(fileErrorCode([&] { dos.commitReplacement(out); }), files::kBadFileNumber);
}

// The replacement stands beside the file under a host name that is no 8 + 3 name: a file of the
// operator's under any legal name (BAUDRATE.$$$ was the old temporary) is never touched, the
// listing never shows the replacement, and the permission bits of the old file are kept.
TEST_F(DosText, AReplacementTouchesNoOtherFileAndKeepsThePermissions) {
    a.write("BAUDRATE.DAT", "old");
    a.write("BAUDRATE.$$$", "mine");
    std::filesystem::permissions(a / "BAUDRATE.DAT", std::filesystem::perms(0640));
    const files::Handle out = dos.openReplacement("BAUDRATE.DAT");
    const auto during = a.names();
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(during.size(), 3U);
    // The point (2Eh) sorts before B (42h), so the replacement's name comes first.
    const std::string replacement = during[0];
    EXPECT_TRUE(replacement.starts_with(".BAUDRATE.DAT.")) << replacement;
    EXPECT_FALSE(files::hostEntryName(replacement).has_value());
    testing_support::FakeClock clock;
    testing_support::ScriptedTerminal terminal;
    console::Console console{terminal, clock, std::chrono::microseconds{0}};
    dos.listMatching("*.*", console);
    // Two names of 12 columns with a blank between them make 25, and 55 blanks fill the row to 80.
    EXPECT_EQ(console.screen().rowText(1), "BAUDRATE.$$$ BAUDRATE.DAT" + std::string(55, ' '));
    dos.writeLine(out, "new");
    dos.commitReplacement(out);
    EXPECT_EQ(a.read("BAUDRATE.$$$"), bytes("mine"));
    EXPECT_EQ(a.read("BAUDRATE.DAT"), bytes("new\r\n\x1a"));
    EXPECT_EQ(std::filesystem::status(a / "BAUDRATE.DAT").permissions(),
              std::filesystem::perms(0640));
    EXPECT_EQ(a.names(), (std::vector<std::string>{"BAUDRATE.$$$", "BAUDRATE.DAT"}));
}

TEST_F(DosText, AReplacementClosedWithoutCommitOrThatCannotBeMadeLeavesNothing) {
    a.write("BAUDRATE.DAT", "old");
    const files::Handle out = dos.openReplacement("BAUDRATE.DAT");
    dos.writeLine(out, "new");
    dos.close(out);
    EXPECT_EQ(a.read("BAUDRATE.DAT"), bytes("old"));
    EXPECT_EQ(a.names(), std::vector<std::string>{"BAUDRATE.DAT"});
    // Every name tried is taken: a few tries, then no replacement at all.
    disk.failWith(Call::Open, EEXIST);
    EXPECT_EQ(fileErrorCode([&] { dos.openReplacement("BAUDRATE.DAT"); }), files::kTooManyFiles);
    disk.heal(Call::Open);
    EXPECT_EQ(a.names(), std::vector<std::string>{"BAUDRATE.DAT"});
}

TEST_F(DosText, AHostFileOfExactlyTheGivenNameWinsOverOtherCases) {
    a.write("DATA.TXT", "upper");
    // The two files can stand side by side only on a host that tells cases apart.
    a.write("data.txt", "lower");
    const files::Handle in = dos.openRead("data.txt");
    EXPECT_EQ(dos.readName(in), "lower");
    dos.close(in);
    // This spelling matches neither file exactly, so host order decides: D (44h) comes before d
    // (64h).
    const files::Handle other = dos.openRead("Data.Txt");
    EXPECT_EQ(dos.readName(other), "upper");  // the first in host order
    dos.close(other);
}

TEST_F(DosText, HostFilesWithoutAPlainNameAreNeverMatched) {
    // Nine letters before the point make this no 8 + 3 name, so even the very same spelling does
    // not find it.
    a.write("ABCDEFGHI.TXT", "long");
    EXPECT_EQ(fileErrorCode([&] { dos.openRead("ABCDEFGHI.TXT"); }), files::kFileNotFound);
    // SUB would be a legal name, but a directory is not a file to open.
    std::filesystem::create_directory(a / "SUB");
    EXPECT_EQ(fileErrorCode([&] { dos.openRead("SUB"); }), files::kFileNotFound);
}

TEST_F(DosText, ALinkInTheDriveNeverLeadsOutOfIt) {
    testing_support::TempDir outside;
    outside.write("SECRET", "keep");
    std::filesystem::create_symlink(outside / "SECRET", a / "LINK.TXT");
    EXPECT_EQ(fileErrorCode([&] { dos.openRead("LINK.TXT"); }), files::kFileNotFound);
    // Calls that may create a file must fail too, since following the link would reach the file
    // outside. Which code they give is left open.
    EXPECT_NE(fileErrorCode([&] { dos.close(dos.openNewRecords("LINK.TXT")); }), 0);
    EXPECT_NE(fileErrorCode([&] { dos.close(dos.openRecords("LINK.TXT")); }), 0);
    EXPECT_EQ(outside.read("SECRET"), bytes("keep"));
}

}  // namespace
}  // namespace files_test
