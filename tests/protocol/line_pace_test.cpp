#include "protocol/line_pace.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using protocol::LinePace;

constexpr auto kByte = 1042us;  // 9600 bit/s
constexpr std::size_t kBlock = 133;
constexpr auto kBlockTime = kByte * (kBlock + 1);  // the frame and its reply byte

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;

// Sends `replies` blocks, each answered with `reply` `latency` after it went out.
LinePace::time_point exchange(LinePace& pace, LinePace::time_point at, int replies,
                              std::chrono::microseconds latency, std::uint8_t reply = kAck) {
    for (int i = 0; i < replies; ++i) {
        pace.sent(at, kBlock, kByte);
        at += latency;
        EXPECT_TRUE(pace.mayAnswer(at));
        pace.answered(at, reply);
    }
    return at;
}

TEST(LinePace, OnALineAtItsRateWhatComesWhileTheFrameGoesOutAnswersNothing) {
    LinePace pace;
    auto t = exchange(pace, {}, 3, kBlockTime + 2ms);
    pace.sent(t, kBlock, kByte);
    EXPECT_FALSE(pace.mayAnswer(t + 1ms)) << "a doubled reply right behind the last one";
    EXPECT_FALSE(pace.mayAnswer(t + kBlockTime / 2)) << "noise while the frame is on the line";
    EXPECT_TRUE(pace.mayAnswer(t + kBlockTime));
}

TEST(LinePace, ALineFasterThanItsRateIsNeverJudgedByIt) {
    LinePace fast;
    const auto t = exchange(fast, {}, 10, 200us);
    fast.sent(t, kBlock, kByte);
    EXPECT_TRUE(fast.mayAnswer(t + 50us));

    // One quick reply among slow ones: trust is learnt anew.
    LinePace mixed;
    auto u = exchange(mixed, {}, 2, kBlockTime + 2ms);
    u = exchange(mixed, u, 1, 300us);
    u = exchange(mixed, u, 2, kBlockTime + 2ms);
    mixed.sent(u, kBlock, kByte);
    EXPECT_TRUE(mixed.mayAnswer(u + 1ms));
}

TEST(LinePace, RepliesAfterAPartnerGaveUpWaitingSayNothingOfTheRate) {
    LinePace pace;
    const auto t = exchange(pace, {}, 5, 3s);
    pace.sent(t, kBlock, kByte);
    EXPECT_TRUE(pace.mayAnswer(t + 1ms));
}

// A fast line whose frames keep arriving damaged: the partner asks again when its own wait for
// the rest of a frame runs out, which may be about a frame's time at the set rate. Taken for
// the pace, those NAKs would make every prompt ACK early, and the transfer would never move on.
TEST(LinePace, NaksAfterThePartnersOwnWaitSayNothingOfTheRate) {
    LinePace pace;
    const auto t = exchange(pace, {}, 5, kBlockTime + 20ms, kNak);
    pace.sent(t, kBlock, kByte);
    EXPECT_TRUE(pace.mayAnswer(t + 50us));
}

// A line a little faster than its rate, and a partner slow to answer behind its adapter and a
// network, still run at the rate: what comes while the frame goes out answers nothing there too.
TEST(LinePace, AReplyUpToATenthEarlyOrATenthOfASecondLateIsStillAtTheRate) {
    struct Case {
        const char* what;
        std::chrono::microseconds latency;
    };
    for (const Case& c : {Case{"8% early", kBlockTime * 92 / 100},
                          Case{"late behind the partner", kBlockTime + 60ms}}) {
        LinePace pace;
        const auto t = exchange(pace, {}, 3, c.latency);
        pace.sent(t, kBlock, kByte);
        EXPECT_FALSE(pace.mayAnswer(t + kBlockTime * 85 / 100)) << c.what;
        EXPECT_TRUE(pace.mayAnswer(t + kBlockTime * 92 / 100)) << c.what;
    }
}

TEST(LinePace, TrustTakesThreeRepliesInTime) {
    LinePace pace;
    auto t = exchange(pace, {}, 2, kBlockTime + 2ms);
    pace.sent(t, kBlock, kByte);
    EXPECT_TRUE(pace.mayAnswer(t + 1ms));
    pace.answered(t + kBlockTime + 2ms, kAck);
    pace.sent(t + kBlockTime + 3ms, kBlock, kByte);
    EXPECT_FALSE(pace.mayAnswer(t + kBlockTime + 4ms));
}

// A CAN dropped with other bytes: the partner has gone when nothing is taken for a reply within
// the time given after it, or after the frame sent last had time to be out and answered, on a
// slow line; a reply taken forgets it.
TEST(LinePace, ADroppedCanIsThePartnersCancelOnlyOnceTheFrameHadTimeToBeAnswered) {
    constexpr auto kSlowByte = 33333us;  // 300 bit/s
    const LinePace::time_point t{};
    LinePace slow{serial::LineTiming::BackToBack};
    slow.sent(t, kBlock, kSlowByte);
    EXPECT_FALSE(slow.partnerGoneAt());
    slow.cancelDropped(t + 10ms, 2s);
    ASSERT_TRUE(slow.partnerGoneAt());
    EXPECT_EQ(*slow.partnerGoneAt(), t + kSlowByte * (kBlock + 1) * 9 / 10 + 2s);

    LinePace fast;
    fast.sent(t, kBlock, kByte);
    fast.cancelDropped(t + 1s, 2s);
    fast.cancelDropped(t + 2s, 2s);
    EXPECT_EQ(fast.partnerGoneAt(), t + 3s) << "counted from the first CAN";
    fast.answered(t + 1500ms, kNak);
    EXPECT_FALSE(fast.partnerGoneAt());
}

}  // namespace
