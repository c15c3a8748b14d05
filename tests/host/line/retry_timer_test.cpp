#include "host/line/retry_timer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using time_point = host::RetryTimer::time_point;

const time_point kT0 = time_point{} + 1h;

// A line that is down asks at every block whether to try again: the first try at once, then
// one a second, counted from the last try.
TEST(RetryTimer, TriesAtOnceThenAboutOnceASecond) {
    struct Ask {
        std::chrono::milliseconds at;
        bool due;
    };
    const Ask asks[] = {
        {0ms, true},     {20ms, false},   {500ms, false}, {999ms, false},  {1000ms, true},
        {1020ms, false}, {1999ms, false}, {2300ms, true}, {3299ms, false}, {3300ms, true},
    };
    host::RetryTimer timer;
    for (const Ask& ask : asks) {
        EXPECT_EQ(timer.due(kT0 + ask.at), ask.due) << "at " << ask.at.count() << " ms";
    }
    EXPECT_EQ(timer.next(), kT0 + 4300ms);
}

TEST(RetryTimer, ALineJustLostTriesAtOnce) {
    host::RetryTimer timer;
    ASSERT_TRUE(timer.due(kT0));
    timer.soon();
    EXPECT_LE(timer.next(), kT0 + 10ms);
    EXPECT_TRUE(timer.due(kT0 + 10ms));
    EXPECT_FALSE(timer.due(kT0 + 20ms));
}

}  // namespace
