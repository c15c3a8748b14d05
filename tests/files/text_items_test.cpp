/*
 * Checks the readers that take number and name items out of a file's text one at a time. Each call
 * gets the text and a position, and gives the item's value with the position behind it, or nothing
 * when no item is left. The two helpers feed that position back in to collect whole lists, which
 * the tables of cases compare. Single tests then look at separators, line counts and the end of
 * the text, which a 1Ah marks early.
 */
#include "files/text_items.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "support/case_name.h"

namespace {

// Reads until no item is left. Every item must move the position on; a reader that stands still is
// stopped after 21 values, so it fails the test instead of hanging it.
std::vector<double> allNumbers(const std::string& text) {
    std::vector<double> values;
    std::size_t pos = 0;
    while (auto item = files::readNumberItem(text, pos)) {
        values.push_back(item->value);
        EXPECT_GT(item->next, pos) << "no progress";
        pos = item->next;
        if (values.size() > 20) {
            break;
        }
    }
    return values;
}

std::vector<std::string> allNames(const std::string& text) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (auto item = files::readNameItem(text, pos)) {
        names.push_back(item->value);
        EXPECT_GT(item->next, pos) << "no progress";
        pos = item->next;
        // Asks for the end after each item, as a program's reading loop does; textOf first cuts
        // the text off before its 1Ah.
        if (names.size() > 20 || files::textAtEnd(files::textOf(text), pos)) {
            break;
        }
    }
    return names;
}

// A text and the numbers read from it in order. An empty list means that there is no item at all,
// which is not the same as one item of value 0.
struct NumberCase {
    const char* what;
    std::string text;
    std::vector<double> values;
};

class NumberItemTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberItemTest, ReadsTheValues) {
    EXPECT_EQ(allNumbers(GetParam().text), GetParam().values);
}

// Blanks, a comma or a CR end a number, but LF and tabs inside it are passed over: "5\n10\n1\n7\n"
// joins up to 51017. An item without digits counts as 0, so "5,,6" gives 5, 0, 6. Literals are
// split after \x1a where a hexadecimal digit follows, since the escape would otherwise swallow it.
INSTANTIATE_TEST_SUITE_P(
    SettingsFiles, NumberItemTest,
    testing::Values(
        NumberCase{"written file", " 10 \r\n 10 \r\n 10 \r\n 10 \r\n\x1a", {10, 10, 10, 10}},
        NumberCase{"four lines", "5\r\n10\r\n1\r\n7\r\n", {5, 10, 1, 7}},
        NumberCase{"commas", "5,6,7,8", {5, 6, 7, 8}},
        NumberCase{"blanks", "5 6 7 8", {5, 6, 7, 8}},
        NumberCase{"blanks and a comma", "5 , 6   ,7\r\n8", {5, 6, 7, 8}},
        NumberCase{"letters after a number", "7x\r\n", {7}},
        NumberCase{"letters only", "abc\r\n", {0}}, NumberCase{"empty line", "\r\n5\r\n", {0, 5}},
        NumberCase{"empty item between commas", "5,,6", {5, 0, 6}},
        NumberCase{"fraction", " 2.5 \r\n", {2.5}}, NumberCase{"point first", ".5", {0.5}},
        NumberCase{"point last", "5.", {5}}, NumberCase{"signs", "-3,+4", {-3, 4}},
        NumberCase{"a sign alone", "-", {0}}, NumberCase{"no exponent", "1E1", {1}},
        NumberCase{"no hexadecimal", "&H8", {0}},
        NumberCase{"LF is no separator", "5\n10\n1\n7\n", {51017}},
        NumberCase{"tabs inside pass over", "1\t0", {10}},
        NumberCase{"CR alone separates", "5\r6", {5, 6}},
        NumberCase{"1Ah ends the text",
                   "5\r\n6\x1a"
                   "7\r\n8\r\n",
                   {5, 6}},
        NumberCase{"nothing", "", {}}, NumberCase{"blanks only", "    ", {}},
        NumberCase{"1Ah first",
                   "\x1a"
                   "5",
                   {}}),
    testing_support::SpelledName<&NumberCase::what>{});

TEST(NumberItem, TakesOnlyItsOwnSeparator) {
    const std::string text = "5  ,\r\n6";
    const auto first = files::readNumberItem(text, 0);
    ASSERT_TRUE(first);
    // The 5 is at 0, the blanks at 1 and 2, the comma at 3; the CR at 4 is left for the next item.
    EXPECT_EQ(first->next, 4u);  // the blanks and the comma, not the line end after it
    const auto second = files::readNumberItem(text, first->next);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->value, 0);  // the empty rest of the line
    EXPECT_EQ(files::readNumberItem(text, second->next)->value, 6);
}

TEST(NumberItem, HugeNumbersStayHuge) {
    // 400 digits are more than a double can hold. Infinity passes here; a wrap to a small or
    // negative value would not.
    const auto item = files::readNumberItem(std::string(400, '9'), 0);
    ASSERT_TRUE(item);
    EXPECT_GT(item->value, 10);
}

struct NameCase {
    const char* what;
    std::string text;
    std::vector<std::string> names;
};

class NameItemTest : public testing::TestWithParam<NameCase> {};

TEST_P(NameItemTest, ReadsTheItems) {
    EXPECT_EQ(allNames(GetParam().text), GetParam().names);
}

// Unlike in numbers, an LF alone ends a name. Blanks before a comma are dropped, but a tab at the
// end is kept together with the blank before it. A quoted item keeps its commas, and without a
// closing quote it runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    ListFiles, NameItemTest,
    testing::Values(NameCase{"one line, comma", "A.TXT,B.TXT", {"A.TXT", "B.TXT"}},
                    NameCase{"last line ended", "A.TXT\r\nB.TXT\r\n", {"A.TXT", "B.TXT"}},
                    NameCase{"ends with an empty line", "A.TXT\r\n\r\n", {"A.TXT", ""}},
                    NameCase{"LF alone ends an item", "A.TXT\nB.TXT\n", {"A.TXT", "B.TXT"}},
                    NameCase{"LF after a quote", "\"A\"\nB", {"A", "B"}},
                    NameCase{"LF lines, one empty", "A\n\nB\n", {"A", "", "B"}},
                    NameCase{"blanks and tabs", "  \tA.TXT  ,  B.TXT \t", {"A.TXT", "B.TXT \t"}},
                    NameCase{"quoted with comma", "\"A,B\"  ,C", {"A,B", "C"}},
                    NameCase{"quoted then line end", "\"A\"\r\nB", {"A", "B"}},
                    NameCase{"quote never closed", "\"A,B", {"A,B"}},
                    NameCase{"drive prefix", "B:LETTER\r\n", {"B:LETTER"}},
                    NameCase{"1Ah ends",
                             "A\r\nB\x1a"
                             "C\r\n",
                             {"A", "B"}},
                    NameCase{"CR alone ends an item", "A\rB", {"A", "B"}},
                    NameCase{"nothing", "", {}}, NameCase{"1Ah alone", "\x1a", {}}),
    testing_support::SpelledName<&NameCase::what>{});

// CR LF is one line end; CR alone and LF alone are one each.
TEST(NameItem, TheCursorKnowsTheLineEachItemBeginsOn) {
    files::TextCursor text(std::string_view("A,B\r\nC\nD\r\"E\"\n\nF"));
    std::vector<std::pair<std::size_t, std::string>> items;
    while (!files::textAtEnd(text)) {
        // The line is asked for before the read, because reading moves the cursor past the line
        // end.
        const std::size_t line = text.line();
        items.emplace_back(line, *files::readNameItem(text));
    }
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {1, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {4, "E"}, {5, ""}, {6, "F"}};
    EXPECT_EQ(items, expected);
}

TEST(NameItem, NothingLeftIsNoItem) {
    // A comma at the very end does not announce one more empty item, and blanks alone behind it
    // are no item either.
    EXPECT_FALSE(files::readNameItem("A,", 2));
    EXPECT_FALSE(files::readNameItem("A,   ", 2));
    EXPECT_FALSE(
        files::readNameItem("A\x1a"
                            "B",
                            1));
}

TEST(TextAtEnd, NoCharacterLeftOrAn1AhNext) {
    EXPECT_TRUE(files::textAtEnd("", 0));
    EXPECT_TRUE(files::textAtEnd("AB", 2));
    EXPECT_TRUE(files::textAtEnd("A\x1a", 1));
    // A line end still to be read is not the end of the text.
    EXPECT_FALSE(files::textAtEnd("A\r\n", 1));
    EXPECT_EQ(files::textOf("AB\x1a"
                            "CD"),
              "AB");
}

}  // namespace
