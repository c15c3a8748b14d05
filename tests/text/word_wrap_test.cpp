/*
 * Checks how long lines of text are broken to a width. Two tables drive one function each: the
 * first pairs a line, a width and an indent with the exact text expected back, the second a line
 * with the column its continuation lines should start in. The later tests run whole texts through
 * wrapLines, which is given no indent and has to find that column itself.
 */
#include "text/word_wrap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/case_name.h"

namespace {

struct WrapCase {
    const char* name;
    const char* line;
    std::size_t width;
    std::size_t indent;
    const char* expected;
};

class Wrapped : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrapped, BreaksAtBlanksWithinTheWidth) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(text::wrapped(c.line, c.width, c.indent), c.expected);
}

// A line may fill the width exactly: 13 characters fit in 13, while at 12 the last word moves
// down. The indent counts towards the width, so 7 blanks and "what it" fill 14.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wrapped,
    testing::Values(WrapCase{"Fits", "one two three", 13, 2, "one two three"},
                    WrapCase{"BreaksBeforeTheWordThatWouldPassTheWidth", "one two three", 12, 2,
                             "one two\n  three"},
                    WrapCase{"KeepsDoubleBlanksWithinALine", "A.BIN  sent  blocks 8", 12, 2,
                             "A.BIN  sent\n  blocks 8"},
                    WrapCase{"KeepsTheLeadingBlanks", "  --x  says what it does", 14, 7,
                             "  --x  says\n       what it\n       does"},
                    WrapCase{"ALongPathBreaksAfterASlash", "see /a/very/long/path now", 8, 2,
                             "see /a/\n  very/\n  long/\n  path\n  now"},
                    WrapCase{"AWordWiderThanALineBreaksAtTheEdge", "x abcdefghij", 5, 1,
                             "x abc\n defg\n hij"},
                    WrapCase{"DropsTrailingBlanks", "one two   ", 20, 0, "one two"},
                    WrapCase{"Empty", "", 10, 0, ""}),
    testing_support::CaseName{});

struct IndentCase {
    const char* name;
    const char* line;
    std::size_t expected;
};

class HangingIndent : public testing::TestWithParam<IndentCase> {};

TEST_P(HangingIndent, IsTheDescriptionsColumnOrTheLinesOwn) {
    EXPECT_EQ(text::hangingIndent(GetParam().line, 80), GetParam().expected);
}

// The column is where the text after a gap of two or more blanks starts: 2 + 11 + 10 gives 23 for
// the --speed row.
INSTANTIATE_TEST_SUITE_P(
    Cases, HangingIndent,
    testing::Values(IndentCase{"OptionAndDescription", "  --speed BPS          the line", 23},
                    IndentCase{"ExitStatusRow", "  128+N  ended by signal N", 9},
                    IndentCase{"ProseUnderItsFirstCharacter", "   Sends one FILE as a batch", 3},
                    IndentCase{"GapTooFarRightIsNoColumn",
                               "  a b c d e f g h i j k l m n o p q r s t u v w x y  z", 2},
                    IndentCase{"Blank", "   ", 0}),
    testing_support::CaseName{});

TEST(WrapLines, LeavesNarrowLinesAndWrapsWideOnesUnderTheirDescription) {
    const std::string text =
        "usage: x\n"
        "  --com1 DEVICE        the serial line: a tty such as /dev/ttyUSB0 or a pseudo-terminal "
        "for another program\n"
        "\n"
        "last";
    // The first line stops at column 53 although "/dev/" would still fit, since a path that fits
    // whole on the next line is not cut at its slashes.
    EXPECT_EQ(text::wrapLines(text, 60),
              "usage: x\n"
              "  --com1 DEVICE        the serial line: a tty such as\n"
              "                       /dev/ttyUSB0 or a pseudo-terminal for\n"
              "                       another program\n"
              "\n"
              "last");
}

TEST(Wrapped, NeverBreaksAPhraseHeldTogether) {
    // Not held together, "8 +" would still fit on the first line, making it exactly 10 wide and
    // parting it from the 3.
    const std::string line = text::heldTogether("no DOS 8 + 3 name here", "8 + 3");
    EXPECT_EQ(text::wrapped(line, 10, 0), "no DOS\n8 + 3 name\nhere");
    EXPECT_EQ(text::wrapLines(line, 10), "no DOS\n8 + 3 name\nhere");
}

TEST(WrapLines, KeepsEveryWordInOrderAndEveryLineWithinTheWidth) {
    std::string line = "  -x  ";
    for (int word = 0; word < 60; ++word) {
        line += "w" + std::to_string(word * 37 % 1000) + " ";
    }
    const std::string result = text::wrapLines(line, 30);
    std::istringstream lines(result);
    std::string joined;
    for (std::string each; std::getline(lines, each);) {
        EXPECT_LE(each.size(), 30U) << each;
        // The blank replaces the line break, so that the last word of one line does not run into
        // the first of the next.
        joined += each + " ";
    }
    std::istringstream before(line);
    std::istringstream after(joined);
    for (std::string a, b; before >> a;) {
        ASSERT_TRUE(after >> b);
        EXPECT_EQ(a, b);
    }
}

}  // namespace
