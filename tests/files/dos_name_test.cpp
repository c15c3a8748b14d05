/*
 * Checks how typed names are split into drive, name and extension, which texts are refused, and
 * how the parts are put together again for directory entries, listings and the host. parseName
 * takes what a user types and reports a refusal as an error code, while hostEntryName judges names
 * found on the host and answers with an empty optional.
 */
#include "files/dos_name.h"

#include <gtest/gtest.h>

#include <string>

#include "files/error.h"
#include "support/file_error.h"

using testing_support::fileErrorCode;

namespace {

using files::DosName;
using files::parseName;

// A drive of 0 means that the text names none. Drive letters come out in upper case, but name and
// extension keep their typed case: "b:Data.Txt" gives 'B', "Data" and "Txt".
struct NameCase {
    std::string text;
    char drive;
    std::string name;
    std::string extension;
};

class ParseNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ParseNameTest, TakesTheNameApart) {
    const NameCase& c = GetParam();
    const DosName parsed = parseName(c.text);
    EXPECT_EQ(parsed.drive, c.drive);
    EXPECT_EQ(parsed.name, c.name);
    EXPECT_EQ(parsed.extension, c.extension);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ParseNameTest,
    testing::Values(
        NameCase{"DATA.TXT", 0, "DATA", "TXT"}, NameCase{"data.txt", 0, "data", "txt"},
        NameCase{"A:DATA.TXT", 'A', "DATA", "TXT"}, NameCase{"b:Data.Txt", 'B', "Data", "Txt"},
        NameCase{"README", 0, "README", ""}, NameCase{"README.", 0, "README", ""},
        // Listing forms, from the screen and from a list file.
        NameCase{"DATA    .TXT", 0, "DATA", "TXT"}, NameCase{"A:DATA    .TXT", 'A', "DATA", "TXT"},
        NameCase{"README      ", 0, "README", ""}, NameCase{"README  .   ", 0, "README", ""},
        // Parts too long are cut, as DOS does.
        NameCase{"ABCDEFGHIJ.TXT", 0, "ABCDEFGH", "TXT"},
        NameCase{"REPORT.TEXT", 0, "REPORT", "TEX"}, NameCase{"BAUDRATE.$$$", 0, "BAUDRATE", "$$$"},
        NameCase{"!#%&'()-.@^_", 0, "!#%&'()-", "@^_"}, NameCase{"{}~`.X", 0, "{}~`", "X"}));

// The parameter is a std::string so that a text with a NUL inside reaches parseName whole; a plain
// literal would end at the NUL.
class BadNameTest : public testing::TestWithParam<std::string> {};

TEST_P(BadNameTest, IsRefusedWith64) {
    EXPECT_EQ(fileErrorCode([] { parseName(GetParam()); }), files::kBadFileName) << GetParam();
}

// Everything DOS refuses in a name, and whatever could lead outside the drive's directory.
INSTANTIATE_TEST_SUITE_P(
    Hostile, BadNameTest,
    testing::Values("", "A:", ".", "..", "../ETC", "..\\X", "A/B", "DIR/FILE.TXT", "/ETC/PASSWD",
                    "A.B/C", "X.TXT/..", "\\", "C:\\AUTOEXEC.BAT", "MY FILE.TXT", " DATA.TXT",
                    "DATA. TXT", "A.B.C", "A*B", "A?", "*.*", "A\"B", "A+B", "A,B", "A;B", "A<B",
                    "A=B", "A>B", "A[B", "A]B", "A|B", "A:B:C", "1:DATA", "::", "DATA:", "A\tB",
                    "A\nB", "A\rB", "A\x7f", "A\x1b", "\xe9t\xe9", "A\x80", "        .BAS",
                    "        .   ", std::string("A\0B", 3), std::string("\0", 1),
                    // A cut-off tail is checked too.
                    "ABCDEFGH/../../X", "A.TXT/../../X"));

// The entry is 8 + 3 places without a dot, the listing form 12 places with the dot in the ninth.
// Without an extension the dot becomes a space too, so README is followed by six spaces. Only
// hostName keeps the typed case.
TEST(DosName, FormsAreUpperCaseAndPadded) {
    const DosName data = parseName("data.txt");
    EXPECT_EQ(data.entry(), "DATA    TXT");
    EXPECT_EQ(data.listingForm(), "DATA    .TXT");
    EXPECT_EQ(data.hostName(), "data.txt");
    const DosName readme = parseName("README");
    EXPECT_EQ(readme.listingForm(), "README      ");
    EXPECT_EQ(readme.hostName(), "README");
    EXPECT_EQ(parseName("ABCDEFGH.XYZ").listingForm(), "ABCDEFGH.XYZ");
}

// Stricter than parseName, which drops the dot of "README." and cuts a ninth letter. Here both are
// refused, as the shortened name would no longer be the host file's own.
TEST(HostEntryName, OnlyPlainEightPlusThreeNamesCount) {
    for (const char* good : {"DATA.TXT", "data.txt", "README", "A", "ABCDEFGH.XYZ", "X.$$$"}) {
        EXPECT_TRUE(files::hostEntryName(good).has_value()) << good;
    }
    for (const char* bad : {".hidden", "README.", "ABCDEFGHI", "A.ABCD", "a.b.c", "my file",
                            "notes.md~x", "caf\xc3\xa9", "A+B", ".", "..", ""}) {
        EXPECT_FALSE(files::hostEntryName(bad).has_value()) << bad;
    }
    EXPECT_EQ(files::hostEntryName("data.txt")->entry(), "DATA    TXT");
}

}  // namespace
