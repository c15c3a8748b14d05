/*
 * Checks the directory listing as it appears on an 80-column screen: the tests fill the
 * directories of drives A and B, place the cursor, call listMatching and read rows and cursor
 * position back from the console. A name takes a cell of 13 columns: 8 for the name, 4 for point
 * and extension, and 1 blank. Rows and columns count from 1, while positions in a row's text count
 * from 0.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/console.h"
#include "files/dos.h"
#include "files/dos_fixture.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"

using ::testing::StartsWith;

namespace files_test {
namespace {

class Listing : public DosFixture {
  protected:
    // Sharing its name with the namespace does no harm: in files::Dos or files::kFileNotFound the
    // look-up before :: passes over functions.
    void files(std::initializer_list<const char*> names, testing_support::TempDir* dir = nullptr) {
        for (const char* name : names) {
            (dir != nullptr ? *dir : a).write(name, "x");
        }
    }
    std::string row(int r) const { return console.screen().rowText(r); }
    std::string cellAt(int r, int col) const {
        return row(r).substr(static_cast<std::size_t>(col - 1), 12);
    }

    testing_support::FakeClock clock;
    testing_support::ScriptedTerminal terminal;
    // Must follow clock and terminal, since members are initialised in the order of their
    // declaration.
    console::Console console{terminal, clock, std::chrono::microseconds{0}};
};

TEST_F(Listing, SixNamesToARowInThirteenColumnCells) {
    files({"G.TXT", "F.TXT", "E.TXT", "D.TXT", "C.TXT", "B.TXT", "A.TXT"});
    console.place(5, 1);
    dos.listMatching("*.TXT", console);
    const int columns[] = {1, 14, 27, 40, 53, 66};
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cellAt(5, columns[i]), std::string(names[i]) + "       .TXT") << i;
        if (i > 0) {
            // For the second cell, at column 14, this is position 12, which is column 13: the
            // blank that ends the first cell.
            EXPECT_EQ(row(5)[static_cast<std::size_t>(columns[i] - 2)], ' ');
        }
    }
    EXPECT_EQ(row(5).substr(77), "   ");
    EXPECT_EQ(row(6), "G       .TXT" + std::string(68, ' '));
    EXPECT_EQ(console.screen().row(), 7);
    EXPECT_EQ(console.screen().col(), 1);
}

TEST_F(Listing, AFullRowEndsItsOwnLineOnly) {
    files({"A", "B", "C", "D", "E", "F"});
    console.place(5, 1);
    dos.listMatching("*", console);
    // The full row has already ended its line; another line end after the last name would put the
    // cursor in row 7.
    EXPECT_EQ(console.screen().row(), 6);
    EXPECT_EQ(console.screen().col(), 1);
}

TEST_F(Listing, NamesAreUpperCaseSortedAndANameWithoutExtensionHasSixBlanks) {
    // README has 6 letters, so its cell holds 2 blanks to fill the name part, 4 in place of point
    // and extension, and then the separating one.
    files({"zeta.txt", "README", "Alpha.Txt", "beta"});
    console.place(5, 1);
    dos.listMatching("*.*", console);
    EXPECT_THAT(row(5), StartsWith("ALPHA   .TXT BETA         README       ZETA    .TXT "));
}

TEST_F(Listing, StarAloneListsOnlyNamesWithoutExtension) {
    files({"README", "DATA.TXT", "MAKEFILE"});
    console.place(5, 1);
    dos.listMatching("*", console);
    EXPECT_THAT(row(5), StartsWith("MAKEFILE     README       "));
    EXPECT_EQ(row(5).substr(26), std::string(54, ' '));
}

TEST_F(Listing, OnlyPlainEightPlusThreeFilesAreListedAndEachDosNameOnce) {
    // DATA.TXT and data.txt share one listed name. The others fail on an empty name part, a part
    // that is too long, a second point or a blank; SUBDIR and LINK.TXT have good names but are no
    // plain files.
    files({"DATA.TXT", "data.txt", ".hidden", "TOOLONGNAME.TXT", "a.b.c", "my file", "X.TEXT"});
    std::filesystem::create_directory(a / "SUBDIR");
    std::filesystem::create_symlink(a / "DATA.TXT", a / "LINK.TXT");
    console.place(5, 1);
    dos.listMatching("*.*", console);
    EXPECT_EQ(row(5), "DATA    .TXT" + std::string(68, ' '));
}

TEST_F(Listing, TheDrivePrefixPicksTheDirectory) {
    files({"ON_A.TXT"});
    files({"ON_B.TXT"}, &b);
    console.place(5, 1);
    dos.listMatching("b:*.*", console);
    EXPECT_EQ(cellAt(5, 1), "ON_B    .TXT");
}

TEST_F(Listing, ACursorInsideARowStartsTheCellsThere) {
    files({"A", "B", "C", "D", "E", "F"});
    console.place(5, 30);
    dos.listMatching("*", console);
    // Cells at columns 30, 43 and 56; after the third the 0-based column plus 13 reaches 80.
    EXPECT_EQ(cellAt(5, 30), "A           ");
    EXPECT_EQ(cellAt(5, 56), "C           ");
    EXPECT_EQ(row(5).substr(67), std::string(13, ' '));
    // Only the first row starts at column 30; after the wrap D, E and F stand at columns 1, 14 and
    // 27.
    EXPECT_EQ(cellAt(6, 1), "D           ");
    EXPECT_EQ(cellAt(6, 27), "F           ");
    EXPECT_EQ(console.screen().row(), 7);
    EXPECT_EQ(console.screen().col(), 1);
}

TEST_F(Listing, NothingMatchingFailsWith53AndWritesNothing) {
    files({"DATA.TXT"});
    console.place(5, 1);
    EXPECT_EQ(fileErrorCode([&] { dos.listMatching("*.BAS", console); }), files::kFileNotFound);
    EXPECT_EQ(fileErrorCode([&] { dos.listMatching("A:*.*", console); }), 0);
    console.clear();
    console.place(5, 1);
    // `b` holds no files, so mapping drive A to it makes the pattern that matched just before find
    // nothing. That earlier listing wrote to the screen, hence the clear.
    files::Dos emptyDisk{disk, files::DriveMap{{'A', b.path().string()}}};
    EXPECT_EQ(fileErrorCode([&] { emptyDisk.listMatching("A:*.*", console); }),
              files::kFileNotFound);
    EXPECT_EQ(row(5), std::string(80, ' '));
    EXPECT_EQ(console.screen().col(), 1);
}

TEST_F(Listing, ADriveWithoutADiskIsNotReady) {
    EXPECT_EQ(fileErrorCode([&] { dos.listMatching("C:*.*", console); }), files::kDiskNotReady);
    EXPECT_EQ(disk.calls(), 0);
}

}  // namespace
}  // namespace files_test
