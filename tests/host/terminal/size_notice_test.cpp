#include "host/terminal/size_notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

bool mentions(const std::vector<std::string>& notice, const std::string& text) {
    return std::any_of(notice.begin(), notice.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// The notice fits the narrowest terminal the screen needs, and its 24 rows; the 24-row form is
// offered only to a terminal one row short.
TEST(SizeNotice, FitsEightyColumnsAndOffersTheShortFormOnlyWhenAsked) {
    const struct {
        int cols, rows;
        bool offered;
    } cases[] = {{80, 24, true}, {60, 20, false}, {200, 10, false}};
    for (const auto& c : cases) {
        const auto notice = host::sizeNotice(c.cols, c.rows, c.offered);
        SCOPED_TRACE(notice.at(1));
        EXPECT_EQ(notice.at(1), "This one has " + std::to_string(c.cols) + " x " +
                                    std::to_string(c.rows) + ": please enlarge it.");
        EXPECT_LE(notice.size(), 24U);
        for (const auto& row : notice) {
            EXPECT_LE(row.size(), 80U) << row;
        }
        EXPECT_TRUE(mentions(notice, "CSI 8;25;80t"));
        EXPECT_EQ(mentions(notice, "Enter shows the screens in 24 rows"), c.offered);
    }
}

}  // namespace
