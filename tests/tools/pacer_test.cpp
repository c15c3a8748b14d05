#include "linesim/pacer.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace linesim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The time the n-th byte of a back-to-back run ends on the wire, from the run's start.
Time nthByteEnd(std::int64_t n, std::int64_t bitsPerSecond) {
    return Time{(n * 10 * 1'000'000'000 + bitsPerSecond - 1) / bitsPerSecond};
}

struct PacingCase {
    const char* name;
    std::uint32_t bitsPerSecond;
    Time latency;
    std::vector<Time> sent;
    std::vector<Time> arrives;
};

class PacingTest : public testing::TestWithParam<PacingCase> {};

TEST_P(PacingTest, ArrivalTimes) {
    const PacingCase& c = GetParam();
    Pacer pacer(c.bitsPerSecond, c.latency);
    std::vector<Time> arrivals;
    for (Time t : c.sent) {
        arrivals.push_back(pacer.schedule(t));
    }
    EXPECT_EQ(arrivals, c.arrives);
}

INSTANTIATE_TEST_SUITE_P(
    Pacer, PacingTest,
    testing::Values(
        // 10 bits a byte: 1.0417 ms each, the stop bit of the third ends at 3.125 ms.
        PacingCase{"BackToBackAt9600",
                   9600,
                   Time{0},
                   {Time{0}, Time{0}, Time{0}},
                   {Time{1'041'667}, Time{2'083'334}, Time{3'125'000}}},
        PacingCase{"LatencyAddedToEachByte",
                   9600,
                   milliseconds(5),
                   {Time{0}, Time{0}},
                   {Time{1'041'667} + milliseconds(5), Time{2'083'334} + milliseconds(5)}},
        // A byte written while the one before is still on the wire waits for it.
        PacingCase{"WaitsForTheWire",
                   9600,
                   Time{0},
                   {Time{0}, microseconds(500)},
                   {Time{1'041'667}, Time{2'083'334}}},
        // After an idle line a byte starts when it is written.
        PacingCase{"IdleLineStartsAgain",
                   9600,
                   Time{0},
                   {Time{0}, milliseconds(10)},
                   {Time{1'041'667}, milliseconds(10) + Time{1'041'667}}},
        PacingCase{
            "SlowerRate", 2400, Time{0}, {Time{0}, Time{0}}, {Time{4'166'667}, Time{8'333'334}}},
        PacingCase{"UnpacedPassesStraightThrough",
                   0,
                   Time{0},
                   {Time{0}, Time{0}, Time{0}, microseconds(7)},
                   {Time{0}, Time{0}, Time{0}, microseconds(7)}},
        PacingCase{"UnpacedWithLatency",
                   0,
                   milliseconds(3),
                   {Time{0}, microseconds(1)},
                   {milliseconds(3), milliseconds(3) + microseconds(1)}}),
    testing_support::CaseName{});

TEST(Pacer, NinetySixBytesAt9600TakeExactlyATenthOfASecond) {
    Pacer pacer(9600, Time{0});
    Time last{0};
    for (int i = 0; i < 96; ++i) {
        const Time arrival = pacer.schedule(Time{0});
        if (i > 0) {
            // 1041666.67 ns apart, rounded up at each byte but never accumulating.
            EXPECT_GE(arrival - last, Time{1'041'666});
            EXPECT_LE(arrival - last, Time{1'041'667});
        }
        last = arrival;
    }
    EXPECT_EQ(last, milliseconds(100));
}

TEST(Pacer, LongRunKeepsItsScheduleAcrossTheTenSecondMarks) {
    Pacer pacer(9600, Time{0});
    for (std::int64_t n = 1; n <= 3 * 9600 + 5; ++n) {
        const Time arrival = pacer.schedule(Time{0});
        if (n % 9600 == 0 || n % 9600 == 1 || n % 9600 == 5) {
            ASSERT_EQ(arrival, nthByteEnd(n, 9600)) << "byte " << n;
        }
    }
    EXPECT_EQ(pacer.freeAt(), nthByteEnd(3 * 9600 + 5, 9600));
    EXPECT_GT(pacer.freeAt(), seconds(30));
}

}  // namespace
}  // namespace linesim
