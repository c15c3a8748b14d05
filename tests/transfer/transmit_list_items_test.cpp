/*
 * Checks how typed items and list file lines become the padded listing form, and which of them
 * enter a selection. The first tests call listingFormOfItem() directly; the list file tests write
 * LIST.LST to a temporary drive A and read it back through selectionFromListFile(). NumberedList
 * builds its expected entries with listingFormOfItem() too, so they rest on the first tests.
 * shown() flattens a selection to strings that can be compared with plain tables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/error.h"
#include "support/file_error.h"
#include "support/station_fixture.h"
#include "support/temp_dir.h"
#include "support/test_disk.h"
#include "transfer/list_items.h"
#include "transfer/selection.h"

using testing_support::fileErrorCode;

namespace {

// The name is padded to eight columns and the extension to three, with the dot written even when
// the item has none; a drive prefix stands in front and is not counted. REPORT.TEXT loses its
// fourth extension letter, and TOOLONGNAME, having no dot, is cut to eight letters instead of
// failing.
TEST(ListItem, ListingForm) {
    struct Case {
        std::string item;
        std::string form;
    };
    const std::vector<Case> cases = {
        {"data.txt", "data    .txt"},
        {"B:LETTER", "B:LETTER  .   "},
        {"REPORT.TEXT", "REPORT  .TEX"},
        {".BAS", "        .BAS"},
        {"", "        .   "},
        {"TOOLONGNAME", "TOOLONGN.   "},
        {"EIGHTCHR.C", "EIGHTCHR.C  "},
        {"A:X.", "A:X       .   "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transfer::listingFormOfItem(c.item), c.form) << c.item;
    }
}

// The difference from TOOLONGNAME above is the dot: with one in the item, a name part of nine or
// more letters is an error, drive prefix or not.
TEST(ListItem, NamePartBeyondEightCharactersFailsWithCode5) {
    for (const std::string item : {"NINECHARS.TXT", "A:NINECHARS.TXT", "TOOLONGNAME.TXT"}) {
        EXPECT_EQ(fileErrorCode([&] { transfer::listingFormOfItem(item); }), 5) << item;
    }
}

// A list file of F1.TXT to Fn.TXT, one a line, and the selection its first 100 make.
struct NumberedList {
    std::string text;
    std::vector<std::string> firstHundred;

    // text gets all n names while firstHundred stops at 100, so NumberedList(150) carries 50 names
    // that a selection must leave out.
    explicit NumberedList(int n) {
        for (int i = 1; i <= n; ++i) {
            text += "F" + std::to_string(i) + ".TXT\r\n";
            if (i <= 100) {
                firstHundred.push_back(
                    transfer::listingFormOfItem("F" + std::to_string(i) + ".TXT"));
            }
        }
    }
};

// Each entry of a list file's selection; an item that is no DOS name by its line.
std::vector<std::string> shown(const transfer::ListSelection& selection) {
    std::vector<std::string> entries;
    for (const auto& item : selection) {
        entries.push_back(item.entry ? *item.entry
                                     : "no name on line " + std::to_string(item.line));
    }
    return entries;
}

TEST(ListFile, ItemsBecomeTheSelection) {
    const NumberedList hundredFifty(150);
    const NumberedList hundred(100);
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"two on a line", "A.TXT,B.TXT", {"A       .TXT", "B       .TXT"}},
        {"last line ended", "A.TXT\r\nB:B.TXT\r\n", {"A       .TXT", "B:B       .TXT"}},
        {"empty last line", "A.TXT\r\n\r\n", {"A       .TXT", "no name on line 2"}},
        {"line feeds alone", "A\nB.TXT\n", {"A       .   ", "B       .TXT"}},
        {"carriage returns alone", "A.TXT\rB.TXT\r", {"A       .TXT", "B       .TXT"}},
        {"line ends of every kind",
         "A.TXT\r\nB.TXT\nC.TXT\rD.TXT",
         {"A       .TXT", "B       .TXT", "C       .TXT", "D       .TXT"}},
        {"ends at 1Ah",
         "A.TXT\r\n\x1A"
         "B.TXT",
         {"A       .TXT"}},
        {"150 items", hundredFifty.text, hundredFifty.firstHundred},
        {"100 items", hundred.text, hundred.firstHundred},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::StationFixture f;
        f.driveA.write("LIST.LST", c.content);
        EXPECT_EQ(shown(transfer::selectionFromListFile(f.dos, "LIST.LST")), c.entries);
    }
}

TEST(ListFile, AnItemThatIsNoDosNameIsKeptWithItsLine) {
    testing_support::StationFixture f;
    // Lines count from 1, so both items of the first line carry 1 and the empty line still takes
    // 2. The blanks ahead of C.TXT are dropped from the stored item.
    f.driveA.write("LIST.LST", "A.TXT,NINECHARS.TXT\n\n  C.TXT\r\n*?.TXT\r\nA:1.TXT");
    const std::vector<transfer::ListItem> expected = {
        {1, "A.TXT", "A       .TXT"}, {1, "NINECHARS.TXT", std::nullopt},
        {2, "", std::nullopt},        {3, "C.TXT", "C       .TXT"},
        {4, "*?.TXT", std::nullopt},  {5, "A:1.TXT", "A:1       .TXT"},
    };
    EXPECT_EQ(transfer::selectionFromListFile(f.dos, "LIST.LST"), expected);
}

TEST(ListFile, FailuresCarryTheirCode) {
    struct Case {
        const char* what;
        const char* content;  // nullptr: no list file
        int code;
    };
    const std::vector<Case> cases = {
        {"no item at all", "", 62},
        {"missing list file", nullptr, 53},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::StationFixture f;
        if (c.content != nullptr) {
            f.driveA.write("LIST.LST", std::string(c.content));
        }
        EXPECT_EQ(fileErrorCode([&] { transfer::selectionFromListFile(f.dos, "LIST.LST"); }),
                  c.code);
    }
}

// A list file of many megabytes without an early 1Ah: read only as far as its first 100 items
// go. An item far longer than any name reads as the name it is (a dot after its ninth character
// makes it a bad name).
TEST(ListFile, ABigFileIsReadOnlyAsFarAsTheItemsGo) {
    constexpr long kTail = 100L * 1024 * 1024;
    const NumberedList list(150);
    testing_support::TempDir a;
    testing_support::TestDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', a.path().string()}}};
    a.write("LIST.LST", list.text);
    // Growing the file fills it with zero bytes, so no 1Ah turns up to end it early.
    std::filesystem::resize_file(a / "LIST.LST", kTail);
    EXPECT_EQ(shown(transfer::selectionFromListFile(dos, "LIST.LST")), list.firstHundred);
    // The first hundred names take 892 bytes with their line ends, and one chunk must be enough to
    // find them. Checked here, before the cases below read through the same disk.
    EXPECT_LE(disk.bytesRead, static_cast<long>(files::TextCursor::kChunk));

    struct Case {
        const char* what;
        std::string item;
        std::string entry;
    };
    const std::vector<Case> cases = {
        {"a dot far out", std::string(100'000, 'X') + ".TXT", "no name on line 1"},
        {"blanks far out", "LONGNAME.TXT" + std::string(100'000, ' ') + "Z", "LONGNAME.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        a.write("LIST.LST", c.item);
        EXPECT_EQ(shown(transfer::selectionFromListFile(dos, "LIST.LST")),
                  std::vector<std::string>{c.entry});
    }
}

}  // namespace
