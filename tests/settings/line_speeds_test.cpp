/*
 * Checks the table that turns a setting from 1 to 10 into a rate and its four-character text, the
 * rounding of fractional settings to a table index, and the defaults run through both steps.
 */
#include "settings/line_speeds.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(LineSpeeds, TheTenRatesAndTheirTexts) {
    const int bits[] = {50, 75, 110, 150, 300, 600, 1200, 2400, 4800, 9600};
    const char* texts[] = {"  50", "  75", " 110", " 150", " 300",
                           " 600", "1200", "2400", "4800", "9600"};
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(settings::bitsPerSecond(i), bits[i - 1]) << i;
        EXPECT_EQ(settings::rateText(i), texts[i - 1]) << i;
    }
    // The index counts from 1, so 0 and 11 are the nearest values outside the table, and they must
    // throw.
    EXPECT_THROW(settings::rateText(0), std::out_of_range);
    EXPECT_THROW(settings::bitsPerSecond(11), std::out_of_range);
}

TEST(LineSpeeds, ASettingRoundsToTheNearestIndexAHalfUp) {
    struct Case {
        float setting;
        int index;
    };
    // 2.5 must give 3; rounding halves to the even number would give 2. The values just beside a
    // half, 2.49 and 7.4999, go down.
    for (const Case& c : {Case{1, 1}, Case{10, 10}, Case{2.5f, 3}, Case{2.49f, 2}, Case{1.5f, 2},
                          Case{9.5f, 10}, Case{7.4999f, 7}, Case{6.51f, 7}}) {
        EXPECT_EQ(settings::roundIndex(c.setting), c.index) << c.setting;
    }
}

TEST(LineSpeeds, EveryDefaultIsNinetySixHundred) {
    for (float s : settings::kDefaultSpeeds) {
        EXPECT_EQ(settings::bitsPerSecond(settings::roundIndex(s)), 9600);
    }
}

}  // namespace
