/*
 * Checks how a file pattern is laid out and matched. parsePattern turns the text into a drive and
 * eleven places, eight for the name and three for the extension, and matches compares those places
 * with a name from parseName. Patterns holding characters that no name may have are refused with
 * an error code.
 */
#include "files/dos_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "files/error.h"
#include "support/case_name.h"
#include "support/file_error.h"

using testing_support::fileErrorCode;

namespace {

// The drive is 0 when the pattern names none; a drive letter comes out in upper case.
struct PatternCase {
    std::string pattern;
    char drive;
    std::string entry;
};

class PatternFieldTest : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternFieldTest, LaysThePatternIntoElevenPlaces) {
    const files::DosPattern p = files::parsePattern(GetParam().pattern);
    EXPECT_EQ(p.drive, GetParam().drive);
    EXPECT_EQ(p.entry, GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternFieldTest,
                         testing::Values(PatternCase{"*", 0, "????????   "},
                                         PatternCase{"*.*", 0, "???????????"},
                                         PatternCase{"A:*.TXT", 'A', "????????TXT"},
                                         PatternCase{"b:*.txt", 'B', "????????TXT"},
                                         PatternCase{"D*X.T*Q", 0, "D???????T??"},
                                         PatternCase{"?ATA.TXT", 0, "?ATA    TXT"},
                                         PatternCase{"ABCDEFGHIJ.TEXT", 0, "ABCDEFGHTEX"},
                                         PatternCase{"ABCDEFGH*.*", 0, "ABCDEFGH???"},
                                         PatternCase{"DATA    .T?T", 0, "DATA    T?T"}),
                         testing_support::SpelledName<&PatternCase::pattern>{});

TEST(DosPattern, MatchesPlaceByPlaceAndQuestionMarkMatchesPadding) {
    const auto name = [](const char* text) { return files::parseName(text); };
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    for (const Case& c : {
             Case{"*", "README", true},
             Case{"*", "DATA.TXT", false},
             Case{"*.*", "DATA.TXT", true},
             Case{"*.*", "README", true},
             Case{"*.TXT", "data.txt", true},
             Case{"*.TXT", "DATA.TX", false},
             Case{"*.T?T", "DATA.TXT", true},
             Case{"*.T??", "DATA.T", true},
             Case{"DATA?.TXT", "DATA.TXT", true},
             Case{"DATA?.TXT", "DATA1.TXT", true},
             Case{"DATA?.TXT", "DATA12.TXT", false},
             Case{"D*.TXT", "DOC.TXT", true},
             Case{"D*.TXT", "ADOC.TXT", false},
             Case{"????.*", "ABCDE.X", false},
         }) {
        EXPECT_EQ(files::parsePattern(c.pattern).matches(name(c.name)), c.matches)
            << c.pattern << " vs " << c.name;
    }
}

TEST(DosPattern, RefusesCharactersNoNameMayHold) {
    for (const char* bad : {"../*.*", "*/*", "A\\*", "1:*.*", "*.TXT;rm", "A|*", "*.\x01"}) {
        // The wildcards themselves are allowed here, so it is the other characters that cause the
        // refusal.
        EXPECT_EQ(fileErrorCode([&] { files::parsePattern(bad); }), files::kBadFileName) << bad;
    }
}

}  // namespace
