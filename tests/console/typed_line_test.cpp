#include "console/typed_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include "support/case_name.h"

namespace {

struct EntryCase {
    const char* line;
    std::optional<std::string> entry;  // nothing: "?Redo from start"
};

class TakeEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(TakeEntry, FollowsTheQuoteAndCommaRules) {
    EXPECT_EQ(console::takeEntry(GetParam().line), GetParam().entry)
        << '[' << GetParam().line << ']';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeEntry,
    testing::Values(EntryCase{"", ""}, EntryCase{"     ", ""}, EntryCase{" \t \t", ""},
                    EntryCase{"A:*.TXT", "A:*.TXT"}, EntryCase{"  \tfile.txt", "file.txt"},
                    EntryCase{"MiXeD.Txt   ", "MiXeD.Txt"}, EntryCase{"two words", "two words"},
                    EntryCase{"tab\tinside", "tab\tinside"},
                    EntryCase{"ONE.TXT,TWO.TXT", std::nullopt}, EntryCase{"ONE.TXT,", std::nullopt},
                    EntryCase{",", std::nullopt}, EntryCase{"\"a, b\"", "a, b"},
                    EntryCase{"  \" lead\"   ", " lead"},
                    EntryCase{"\"open to the end  ", "open to the end  "}, EntryCase{"\"\"", ""},
                    EntryCase{"\"a\"b", std::nullopt}, EntryCase{"\"a\",b", std::nullopt},
                    EntryCase{"a\"b\"", "a\"b\""}),
    // Blanks, tabs, quotes and commas are what these lines try: numbered, the letters after.
    [](const testing::TestParamInfo<EntryCase>& instance) {
        return "Line" + std::to_string(instance.index) +
               testing_support::spelledName(instance.param.line);
    });

}  // namespace
