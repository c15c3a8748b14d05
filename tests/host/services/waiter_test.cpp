#include "host/services/waiter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace {

using std::chrono::steady_clock;

// A pipe with a byte waiting that nobody reads, like a partner's NAK arriving while the
// station sits at a menu and only the keyboard is polled.
struct PendingByte {
    int fds[2] = {-1, -1};
    PendingByte() {
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], "x", 1), 1);
    }
    ~PendingByte() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int readEnd() const { return fds[0]; }
};

steady_clock::duration emptyPolls(host::Waiter& waiter, int fd, int count) {
    const auto start = steady_clock::now();
    for (int i = 0; i < count; ++i) {
        waiter.emptyPoll(fd);
    }
    return steady_clock::now() - start;
}

using namespace std::chrono_literals;

// One run of empty polls, long enough for one block.
steady_clock::duration oneBlock(host::Waiter& waiter, int fd) {
    return emptyPolls(waiter, fd, host::Waiter::kSpinPolls);
}

TEST(Waiter, InputThatWasNotPolledNeverWakesTheWait) {
    PendingByte line;
    host::Waiter waiter;
    waiter.wakeBy(steady_clock::now() + 60ms);
    // The line was polled once, then the program turned to the keyboard only.
    waiter.emptyPoll(line.readEnd());
    for (int i = 1; i < host::Waiter::kSpinPolls; ++i) {
        waiter.emptyPoll(-1);
    }
    const auto before = waiter.blocks();
    const auto elapsed = emptyPolls(waiter, -1, 3 * host::Waiter::kSpinPolls);
    EXPECT_GE(elapsed, 55ms) << "woken by a byte nobody waits for";
    EXPECT_LE(waiter.blocks() - before, 3u);
}

TEST(Waiter, ABlockLastsUntilTheFirstDeadlineAndNoLonger) {
    struct Case {
        const char* name;
        steady_clock::duration wait;   // the wait's own deadline, from now
        steady_clock::duration owner;  // a deadline hook's, from now
        int runs;                      // of empty polls
        steady_clock::duration expected;
    };
    // A deadline that has passed, the wait's or an owner's, lets the next two blocks end at once,
    // for it to be seen, and then holds no block back.
    const Case cases[] = {
        {"the wait's deadline", 40ms, 10s, 1, 40ms},
        {"an owner's deadline", 10s, 40ms, 1, 40ms},
        {"a wait's deadline that has passed, seen", -1ms, 60ms, 3, 60ms},
        // Such as a time-out whose cancel is taken only when an exchange is over: no spin.
        {"an owner's deadline that has passed, seen", 60ms, -1ms, 3, 60ms},
        {"nothing to wait for: the longest block", -1ms, steady_clock::duration::max(), 3,
         host::Waiter::kLongestBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Waiter waiter;
        const auto start = steady_clock::now();
        const auto ownerAt = c.owner == steady_clock::duration::max()
                                 ? steady_clock::time_point::max()
                                 : start + c.owner;
        const auto hook = waiter.addDeadline([ownerAt] { return ownerAt; });
        waiter.wakeBy(start + c.wait);
        emptyPolls(waiter, -1, c.runs * host::Waiter::kSpinPolls);
        const auto elapsed = steady_clock::now() - start;
        EXPECT_GE(elapsed, c.expected);
        EXPECT_LT(elapsed, c.expected + 30ms);
    }
}

TEST(Waiter, InputThatWasPolledEndsTheBlockAtOnce) {
    PendingByte line;
    host::Waiter waiter;
    waiter.wakeBy(steady_clock::now() + 10s);
    EXPECT_LT(oneBlock(waiter, line.readEnd()), 100ms);
    EXPECT_EQ(waiter.blocks(), 1u);
    EXPECT_TRUE(waiter.wokeBy(line.readEnd()));
    waiter.wakeBy(steady_clock::now());
    oneBlock(waiter, -1);
    EXPECT_FALSE(waiter.wokeBy(line.readEnd())) << "not polled for the last block";
}

// A frame's reply has just gone out: the wait for the answer is woken by the line, not by a key
// the key check polled before it; the key is waited on again at the block after.
TEST(Waiter, TheWaitForAnAnswerIsWokenByItsLineAloneAndTheKeyboardWaitsForTheNextBlock) {
    PendingByte keyboard;
    int line[2] = {-1, -1};
    ASSERT_EQ(::pipe(line), 0);
    host::Waiter waiter;
    waiter.emptyPoll(keyboard.readEnd());
    waiter.wakeBy(steady_clock::now() + 60ms);
    const auto start = steady_clock::now();
    waiter.awaitAnswer(line[0]);
    EXPECT_GE(steady_clock::now() - start, 55ms) << "woken by the key";
    EXPECT_EQ(waiter.blocks(), 1u);

    waiter.wakeBy(steady_clock::now() + 10s);
    EXPECT_LT(oneBlock(waiter, -1), 100ms) << "the key polled before is waited on again";
    EXPECT_TRUE(waiter.wokeBy(keyboard.readEnd()));

    ASSERT_EQ(::write(line[1], "x", 1), 1);
    const auto answered = steady_clock::now();
    waiter.awaitAnswer(line[0]);
    EXPECT_LT(steady_clock::now() - answered, 100ms);
    EXPECT_TRUE(waiter.wokeBy(line[0]));
    ::close(line[0]);
    ::close(line[1]);
}

// `--com1 -` makes standard input the line: descriptor 0 is waited on like any other, both
// when it was polled and when it is the line whose answer is awaited.
TEST(Waiter, StandardInputAsTheLineIsWaitedOn) {
    PendingByte line;
    const int savedInput = ::dup(0);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(::dup2(line.readEnd(), 0), 0);
    host::Waiter waiter;
    waiter.wakeBy(steady_clock::now() + 10s);
    const auto polledAt = steady_clock::now();
    oneBlock(waiter, 0);
    EXPECT_LT(steady_clock::now() - polledAt, 500ms) << "standard input left out of the block";
    EXPECT_TRUE(waiter.wokeBy(0));

    const auto answeredAt = steady_clock::now();
    waiter.awaitAnswer(0);
    EXPECT_LT(steady_clock::now() - answeredAt, 500ms) << "standard input left out of the wait";
    EXPECT_TRUE(waiter.wokeBy(0));
    ASSERT_EQ(::dup2(savedInput, 0), 0);
    ::close(savedInput);
}

TEST(Waiter, BeforeBlockHooksRunAtEachBlockAndSleepBeforeSleepHooksAtSleepsOnly) {
    host::Waiter waiter;
    const auto atOnce = waiter.addDeadline([] { return steady_clock::time_point::min(); });
    int blocks = 0;
    int sleeps = 0;
    const auto blockHook = waiter.addBeforeBlock([&] { ++blocks; });
    const auto sleepHook = waiter.addBeforeSleep([&] { ++sleeps; });
    emptyPolls(waiter, -1, 2 * host::Waiter::kSpinPolls);
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(sleeps, 0);
    waiter.sleep(std::chrono::microseconds(100));
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(sleeps, 1);
}

TEST(Waiter, AHookIsTakenOffWhenItGoesAndTheOthersStay) {
    host::Waiter waiter;
    int kept = 0;
    int gone = 0;
    const auto keptHook = waiter.addBeforeBlock([&] { ++kept; });
    {
        const auto goneHook = waiter.addBeforeBlock([&] { ++gone; });
        waiter.runBeforeBlock();
    }
    waiter.runBeforeBlock();
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(gone, 1);
}

}  // namespace
