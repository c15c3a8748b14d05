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

TEST(Waiter, InputThatWasNotPolledNeverWakesTheWait) {
    PendingByte line;
    host::Waiter waiter;
    // The line was polled once, then the program turned to the keyboard only.
    waiter.emptyPoll(line.readEnd());
    for (int i = 1; i < host::Waiter::kSpinPolls; ++i) {
        waiter.emptyPoll(-1);
    }
    const auto elapsed = emptyPolls(waiter, -1, 3 * host::Waiter::kSpinPolls);
    EXPECT_GE(elapsed, 3 * host::Waiter::kMaxBlock - std::chrono::milliseconds(2));
}

TEST(Waiter, BeforeBlockHooksRunAtEachBlockAndSleepBeforeSleepHooksAtSleepsOnly) {
    host::Waiter waiter;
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
