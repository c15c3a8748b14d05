#include "console/screen.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::Screen;

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// The text that stands in a row from a column on, for the given length.
std::string cells(const Screen& screen, int row, int col, int length) {
    return screen.rowText(row).substr(static_cast<std::size_t>(col - 1),
                                      static_cast<std::size_t>(length));
}

TEST(Screen, StartsAndClearsBlankWithTheCursorHome) {
    Screen screen;
    for (int r = 1; r <= console::kRows; ++r) {
        EXPECT_EQ(screen.rowText(r), blanks(80)) << "row " << r;
    }
    screen.place(10, 10);
    screen.write("something", true);
    screen.clear();
    for (int r = 1; r <= console::kRows; ++r) {
        for (int c = 1; c <= console::kCols; ++c) {
            ASSERT_EQ(screen.cell(r, c), ' ') << r << "," << c;
        }
    }
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.col(), 1);
}

struct FitCase {
    const char* name;
    int row, col;
    int length;
    int startRow, startCol;  // where the text lands
    int endRow, endCol;      // cursor afterwards (no line end)
};

class ScreenFit : public testing::TestWithParam<FitCase> {};

TEST_P(ScreenFit, TextLandsWhereTheFitRuleSays) {
    const FitCase& c = GetParam();
    Screen screen;
    screen.place(c.row, c.col);
    const std::string text(static_cast<std::size_t>(c.length), 'x');
    screen.write(text);
    EXPECT_EQ(screen.row(), c.endRow);
    EXPECT_EQ(screen.col(), c.endCol);
    // 81 - startCol is the room on the first row. Of 100 characters from column 1 it takes 80, and
    // the other 20 leave the cursor in column 21 of the next row.
    const int onFirstRow = std::min(c.length, 81 - c.startCol);
    EXPECT_EQ(cells(screen, c.startRow, c.startCol, onFirstRow),
              std::string(static_cast<std::size_t>(onFirstRow), 'x'));
    if (c.startCol > 1) {
        EXPECT_EQ(screen.cell(c.startRow, c.startCol - 1), ' ');
    }
    if (c.startRow != c.row) {
        EXPECT_EQ(screen.rowText(c.row), blanks(80)) << "nothing may stay on the first row";
    }
}

// From column 41, 40 characters end in column 80 and stay; from column 42 they would end in column
// 81, so they move down whole.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenFit,
                         testing::Values(FitCase{"FitsExactly", 3, 41, 40, 3, 41, 3, 81},
                                         FitCase{"OneTooLongMovesDown", 3, 42, 40, 4, 1, 4, 41},
                                         FitCase{"FortyAtColumnFifty", 5, 50, 40, 6, 1, 6, 41},
                                         FitCase{"LongTextAtColumnOneWraps", 7, 1, 100, 7, 1, 8,
                                                 21},
                                         FitCase{"FullRowAtColumnOne", 7, 1, 80, 7, 1, 7, 81}),
                         testing_support::CaseName{});

// 30 characters from column 60 would end in column 89, so the text goes to a new bottom row, and
// the row it left scrolls up to 24, still blank.
TEST(Screen, BottomRowDoesNotFitScrollsTheTextIntoView) {
    Screen screen;
    screen.place(25, 60);
    screen.write("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(cells(screen, 25, 1, 30), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(screen.rowText(24), blanks(80));
}

// 79 blanks stop short of column 80, so the last # stays and the cursor does not leave the row.
TEST(Screen, BlankLineOnRow24WipesAllButTheLastCell) {
    Screen screen;
    screen.place(24, 1);
    screen.write(std::string(80, '#'));
    screen.place(24, 1);
    screen.write(std::string(79, ' '));
    EXPECT_EQ(screen.rowText(24), blanks(79) + "#");
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.col(), 80);
}

TEST(Screen, EndLineMovesToTheNextRowAndScrollsAtTheBottom) {
    Screen screen;
    screen.place(1, 1);
    screen.write("first", true);
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.col(), 1);
    screen.place(25, 5);
    screen.write("bottom", true);
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.col(), 1);
    EXPECT_EQ(screen.rowText(25), blanks(80));
    EXPECT_EQ(cells(screen, 24, 5, 6), "bottom");
    EXPECT_EQ(screen.rowText(1), blanks(80)) << "row 1 moved off the top";
}

// The line end uses up the move that was pending in column 81, so b lands on row 4 and not on row
// 5.
TEST(Screen, FullRowThenEndLineMakesNoEmptyRow) {
    Screen screen;
    screen.place(3, 1);
    screen.write(std::string(80, 'a'), true);
    screen.write("b");
    EXPECT_EQ(screen.cell(4, 1), 'b');
}

// The scroll is put off until b needs a cell; otherwise a full bottom row would be pushed up as
// soon as it was written.
TEST(Screen, CharacterAfterAFullRowGoesToTheNextRow) {
    Screen screen;
    screen.place(25, 1);
    screen.write(std::string(80, 'a'));
    EXPECT_EQ(screen.rowText(25), std::string(80, 'a')) << "filling the bottom row does not scroll";
    screen.write("b");
    EXPECT_EQ(screen.rowText(24), std::string(80, 'a'));
    EXPECT_EQ(screen.cell(25, 1), 'b');
    EXPECT_EQ(screen.col(), 2);
}

// The \a in the text rings once and bell() once more. Only a, b and c take cells, which moves the
// cursor from column 7 to 10.
TEST(Screen, BellCountsAndChangesNoCellNorTheCursor) {
    Screen screen;
    screen.place(4, 7);
    screen.write("ab\ac");
    screen.bell();
    EXPECT_EQ(screen.bells(), 2);
    EXPECT_EQ(cells(screen, 4, 7, 4), "abc ");
    EXPECT_EQ(screen.col(), 10);
}

// The ten digits fill columns 71 to 80 exactly. If \a counted as an eleventh character, the text
// would move to row 3.
TEST(Screen, BellInsideATextDoesNotCountForTheFit) {
    Screen screen;
    screen.place(2, 71);
    screen.write("0123456789\a");
    EXPECT_EQ(cells(screen, 2, 71, 10), "0123456789");
}

TEST(Screen, GenerationMovesOnEveryVisibleChange) {
    Screen screen;
    auto last = screen.generation();
    // Compares with the generation seen at the last call and then takes the new one, so each
    // expectation covers just the step before it.
    auto changed = [&] {
        const bool moved = screen.generation() != last;
        last = screen.generation();
        return moved;
    };
    screen.write("x");
    EXPECT_TRUE(changed());
    screen.place(3, 3);
    EXPECT_TRUE(changed());
    screen.endLine();
    EXPECT_TRUE(changed());
    screen.clear();
    EXPECT_TRUE(changed());
    EXPECT_FALSE(changed());
}

TEST(Screen, CellOutsideTheScreenIsBlank) {
    Screen screen;
    screen.write(std::string(80, 'z'));
    EXPECT_EQ(screen.cell(0, 1), ' ');
    EXPECT_EQ(screen.cell(1, 81), ' ');
    EXPECT_EQ(screen.cell(26, 1), ' ');
}

// The form is what writeNumber puts on the screen, with a trailing blank; the text is the same
// without that blank.
struct NumberCase {
    double value;
    const char* form;
    const char* text;
};

class NumberForm : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberForm, HasSignPositionDigitsAndOneBlank) {
    EXPECT_EQ(console::numberForm(GetParam().value), GetParam().form);
    EXPECT_EQ(console::numberText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberForm,
    testing::Values(NumberCase{7, " 7 ", " 7"}, NumberCase{10, " 10 ", " 10"},
                    NumberCase{-3, "-3 ", "-3"}, NumberCase{0, " 0 ", " 0"},
                    NumberCase{2.5, " 2.5 ", " 2.5"}, NumberCase{-2.5, "-2.5 ", "-2.5"},
                    NumberCase{0.5, " .5 ", " .5"}, NumberCase{65535, " 65535 ", " 65535"},
                    NumberCase{2.3f, " 2.3 ", " 2.3"}, NumberCase{100000, " 100000 ", " 100000"}),
    [](const testing::TestParamInfo<NumberCase>& instance) {
        std::string name = "Value";
        for (const char c : std::string_view(instance.param.text)) {
            name += c == '-' ? "Minus" : c == '.' ? "Point" : c == ' ' ? "" : std::string(1, c);
        }
        return name;
    });

// From column 78, " 10" alone would fit, but the trailing blank would need column 81, so the whole
// number moves to row 4.
TEST(Screen, WriteNumberKeepsTheFitRuleWithTheTrailingBlank) {
    Screen screen;
    screen.place(2, 77);
    screen.writeNumber(10);  // " 10 " needs columns 77..80
    EXPECT_EQ(cells(screen, 2, 77, 4), " 10 ");
    screen.place(3, 78);
    screen.writeNumber(10);
    EXPECT_EQ(cells(screen, 4, 1, 4), " 10 ");
    EXPECT_EQ(cells(screen, 3, 78, 3), "   ");
}

// The number takes columns 20 to 22 and ") " the next two, so Item starts in column 25; the first
// blank compared is column 19.
TEST(Screen, MenuItemLineBeginsWithBlankDigitBlankParenthesis) {
    Screen screen;
    screen.place(6, 20);
    screen.writeNumber(1);
    screen.write(") ");
    screen.write("Item", true);
    EXPECT_EQ(cells(screen, 6, 19, 10), "  1 ) Item");
}

}  // namespace
