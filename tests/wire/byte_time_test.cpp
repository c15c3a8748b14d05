/*
 * Checks the time characters take on a line at ten bits each, as whole nanoseconds rounded either
 * way and as fractional seconds.
 */
#include "wire/byte_time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::nanoseconds;

TEST(WireTime, TenBitsACharacterRoundedAsAsked) {
    struct Case {
        std::int64_t bytes;
        std::int64_t bitRate;
        wire::Rounding rounding;
        nanoseconds expected;
    };
    // One character at 9600 takes 10 / 9600 s, or 1,041,666.67 ns, so Down and Up differ by one
    // nanosecond.
    const Case cases[] = {
        {1, 9600, wire::Rounding::Down, nanoseconds{1'041'666}},
        {1, 9600, wire::Rounding::Up, nanoseconds{1'041'667}},
        {133, 300, wire::Rounding::Down, nanoseconds{4'433'333'333}},
        {3, 50, wire::Rounding::Up, nanoseconds{600'000'000}},  // exact: nothing to round
        {1, 0, wire::Rounding::Down, nanoseconds{0}},           // an unpaced line
        {0, 2400, wire::Rounding::Up, nanoseconds{0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wire::wireTime(c.bytes, c.bitRate, c.rounding), c.expected)
            << c.bytes << " at " << c.bitRate;
    }
}

TEST(WireTime, OneCharactersSecondsForTheTrace) {
    EXPECT_DOUBLE_EQ(wire::byteSeconds(9600), 10.0 / 9600);
    // A rate of 0 gives no time instead of a division by zero.
    EXPECT_DOUBLE_EQ(wire::byteSeconds(0), 0.0);
}

}  // namespace
