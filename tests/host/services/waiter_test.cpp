#include "host/services/waiter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "support/fake_clock.h"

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

void emptyPolls(host::Waiter& waiter, int fd, int count) {
    for (int i = 0; i < count; ++i) {
        waiter.emptyPoll(fd);
    }
}

using namespace std::chrono_literals;

// One run of empty polls, long enough for one block.
void oneBlock(host::Waiter& waiter, int fd) {
    emptyPolls(waiter, fd, host::Waiter::kSpinPolls);
}

// A waiter on a clock that moves only when the test moves it. Its blocks are real polls, so a
// block that no input ends lasts as long as its limit says: the deadlines are kept short.
struct FakeTimeWaiter {
    testing_support::FakeClock clock;
    host::Waiter waiter{[this] { return clock.now(); }};
    steady_clock::time_point start = clock.now();
};

TEST(Waiter, InputThatWasNotPolledNeverWakesTheWait) {
    PendingByte line;
    FakeTimeWaiter f;
    f.waiter.wakeBy(f.start + 5ms);
    // The line was polled once, then the program turned to the keyboard only.
    f.waiter.emptyPoll(line.readEnd());
    for (int i = 1; i < host::Waiter::kSpinPolls; ++i) {
        f.waiter.emptyPoll(-1);
    }
    EXPECT_EQ(f.waiter.blocks(), 1u);
    EXPECT_TRUE(f.waiter.wokeBy(line.readEnd()));
    for (int run = 0; run < 3; ++run) {
        oneBlock(f.waiter, -1);
        EXPECT_FALSE(f.waiter.wokeBy(line.readEnd())) << "woken by a byte nobody waits for";
        EXPECT_EQ(f.waiter.lastBlockLimit(), 5ms);
    }
    EXPECT_EQ(f.waiter.blocks(), 4u);
}

TEST(Waiter, ABlockLastsUntilTheFirstDeadlineAndNoLonger) {
    struct Case {
        const char* name;
        steady_clock::duration wait;                 // the wait's own deadline, from now
        steady_clock::duration owner;                // a deadline hook's, from now
        std::vector<steady_clock::duration> limits;  // of the blocks, one after the other
    };
    // A deadline that has passed, the wait's or an owner's, lets the next two blocks end at once,
    // for it to be seen, and then holds no block back.
    const Case cases[] = {
        {"the wait's deadline", 4ms, 10s, {4ms}},
        {"an owner's deadline", 10s, 4ms, {4ms}},
        {"the wait's deadline just passed", 0ms, 10s, {0ms}},
        {"a wait's deadline that has passed, seen", -1ms, 6ms, {0ms, 0ms, 6ms}},
        // Such as a time-out whose cancel is taken only when an exchange is over: no spin.
        {"an owner's deadline that has passed, seen", 6ms, -1ms, {0ms, 0ms, 6ms}},
        {"nothing to wait for: the longest block",
         -1ms,
         steady_clock::duration::max(),
         {0ms, 0ms, host::Waiter::kLongestBlock}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTimeWaiter f;
        const auto ownerAt = c.owner == steady_clock::duration::max()
                                 ? steady_clock::time_point::max()
                                 : f.start + c.owner;
        const auto hook = f.waiter.addDeadline([ownerAt] { return ownerAt; });
        f.waiter.wakeBy(f.start + c.wait);
        for (const auto limit : c.limits) {
            oneBlock(f.waiter, -1);
            EXPECT_EQ(f.waiter.lastBlockLimit(), limit);
        }
    }
}

TEST(Waiter, TheLimitIsReckonedFromTheTimeReadAsTheBlockBegins) {
    FakeTimeWaiter f;
    f.waiter.wakeBy(f.start + 10ms);
    f.clock.advance(4ms);
    oneBlock(f.waiter, -1);
    EXPECT_EQ(f.waiter.lastBlockLimit(), 6ms);
    f.clock.advance(6ms);
    oneBlock(f.waiter, -1);
    EXPECT_EQ(f.waiter.lastBlockLimit(), 0ms) << "at the deadline";
}

TEST(Waiter, InputThatWasPolledEndsTheBlockAtOnce) {
    PendingByte line;
    FakeTimeWaiter f;
    f.waiter.wakeBy(f.start + 10s);
    oneBlock(f.waiter, line.readEnd());
    EXPECT_EQ(f.waiter.blocks(), 1u);
    EXPECT_EQ(f.waiter.lastBlockLimit(), host::Waiter::kLongestBlock);
    EXPECT_TRUE(f.waiter.wokeBy(line.readEnd()));
    f.waiter.wakeBy(f.start);
    oneBlock(f.waiter, -1);
    EXPECT_FALSE(f.waiter.wokeBy(line.readEnd())) << "not polled for the last block";
}

// A frame's reply has just gone out: the wait for the answer is woken by the line, not by a key
// the key check polled before it; the key is waited on again at the block after.
TEST(Waiter, TheWaitForAnAnswerIsWokenByItsLineAloneAndTheKeyboardWaitsForTheNextBlock) {
    PendingByte keyboard;
    int line[2] = {-1, -1};
    ASSERT_EQ(::pipe(line), 0);
    FakeTimeWaiter f;
    f.waiter.emptyPoll(keyboard.readEnd());
    f.waiter.wakeBy(f.start + 5ms);
    f.waiter.awaitAnswer(line[0]);
    EXPECT_FALSE(f.waiter.wokeBy(keyboard.readEnd())) << "woken by the key";
    EXPECT_FALSE(f.waiter.wokeBy(line[0]));
    EXPECT_EQ(f.waiter.lastBlockLimit(), 5ms);
    EXPECT_EQ(f.waiter.blocks(), 1u);

    f.waiter.wakeBy(f.start + 10s);
    oneBlock(f.waiter, -1);
    EXPECT_TRUE(f.waiter.wokeBy(keyboard.readEnd())) << "the key polled before is waited on again";

    ASSERT_EQ(::write(line[1], "x", 1), 1);
    f.waiter.awaitAnswer(line[0]);
    EXPECT_TRUE(f.waiter.wokeBy(line[0]));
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
    FakeTimeWaiter f;
    // Left out of the wait, standard input would let the block run to this deadline.
    f.waiter.wakeBy(f.start + 2s);
    oneBlock(f.waiter, 0);
    EXPECT_TRUE(f.waiter.wokeBy(0)) << "standard input left out of the block";

    f.waiter.awaitAnswer(0);
    EXPECT_TRUE(f.waiter.wokeBy(0)) << "standard input left out of the wait";
    ASSERT_EQ(::dup2(savedInput, 0), 0);
    ::close(savedInput);
}

TEST(Waiter, BeforeBlockHooksRunAtEachBlockAndSleepBeforeSleepHooksAtSleepsOnly) {
    FakeTimeWaiter f;
    host::Waiter& waiter = f.waiter;
    const auto atOnce = waiter.addDeadline([] { return steady_clock::time_point::min(); });
    int blocks = 0;
    int sleeps = 0;
    const auto blockHook = waiter.addBeforeBlock([&] { ++blocks; });
    const auto sleepHook = waiter.addBeforeSleep([&] { ++sleeps; });
    emptyPolls(waiter, -1, 2 * host::Waiter::kSpinPolls);
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(sleeps, 0);
    // The sleep ends by the waiter's clock: one that moves a millisecond a look.
    f.clock.setTick(1ms);
    waiter.sleep(3ms);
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
