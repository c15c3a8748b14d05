#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "host/services/host_time.h"

namespace host {

// Makes the program's polling loops cheap. The loops stay as they are; every empty poll of the
// keyboard or the line is reported here with the descriptor it looked at, and after a short run
// of them the process blocks in one poll() on those descriptors (and the signal pipe) until the
// first thing that can end the wait: input on one of them, the deadline of the wait under way,
// or the next time an owner of a deadline hook needs to run. Only what the program polled
// since the last block is waited on: a line nobody reads at a menu, with a byte pending or hung
// up, never wakes the process.
class Waiter {
  public:
    using time_point = std::chrono::steady_clock::time_point;
    // The time is read once a wake-up, from the monotonic clock unless a test gives its own.
    explicit Waiter(Now now = monotonicNow()) : now_(std::move(now)) {}

    // The time as the waiter reads it; the host's clock reads it here too.
    time_point now() const { return now_(); }

    static constexpr int kSpinPolls = 32;
    // A deadline nobody told the waiter about is late by no more than this.
    static constexpr std::chrono::seconds kLongestBlock{1};

    // A registered hook; it is taken off when this goes, so an owner that holds it as a member
    // is never called after its end. The waiter must outlive it.
    class Hook {
      public:
        Hook(Waiter& waiter, std::uint64_t id) : waiter_(&waiter), id_(id) {}
        ~Hook();
        Hook(Hook&& other) noexcept;
        Hook& operator=(Hook&&) = delete;
        Hook(const Hook&) = delete;
        Hook& operator=(const Hook&) = delete;

      private:
        Waiter* waiter_;
        std::uint64_t id_;
    };

    // Run before the process blocks or sleeps: flush pending line output, draw the screen.
    [[nodiscard]] Hook addBeforeBlock(std::function<void()> hook);
    // Run before a sleep only (after the before-block hooks): a pause shows its screen at once.
    [[nodiscard]] Hook addBeforeSleep(std::function<void()> hook);
    // Asked after the before-block hooks: when its owner next needs to run without any input
    // (time_point::max() for never), such as a line's next attempt to come back.
    [[nodiscard]] Hook addDeadline(std::function<time_point()> next);

    // The wait under way ends at `deadline` unless input ends it first; it stands until it has
    // passed or another wait gives its own.
    void wakeBy(time_point deadline) {
        wakeBy_ = deadline;
        blocksPastDeadline_ = 0;
    }

    // An empty poll of `fd` (-1: nothing to wait on, such as a dead line); blocks now and then.
    // Throws Interrupted after a signal; once it was thrown, no poll blocks (the way out).
    void emptyPoll(int fd);
    // An empty poll after which nothing can come soon: blocks at once.
    void blockNow(int fd);
    // An empty poll of a line right after the program's bytes went out on it: only the answer
    // can come soon, so the block comes at once and waits on `fd` alone (and the signal pipe
    // and the deadlines). What else was polled waits for the next block: a key pressed
    // meanwhile is read when the exchange is over, as it would be anyway.
    void awaitAnswer(int fd);
    // Input was seen: the run of empty polls starts again.
    void gotInput() { emptyRun_ = 0; }
    // Sleeps for the duration, woken early only by a signal (which throws Interrupted).
    void sleep(std::chrono::microseconds duration);
    void runBeforeBlock();
    // How many times the process has blocked.
    std::uint64_t blocks() const { return blocks_; }
    // How long the last block could last: from the time read as it began to the first deadline.
    std::chrono::steady_clock::duration lastBlockLimit() const { return lastBlockLimit_; }
    // Whether `fd` had input when the last block ended: a poller that rations its looks looks
    // at once then.
    bool wokeBy(int fd) const;

  private:
    struct Registered {
        std::uint64_t id;
        std::function<void()> run;
    };
    struct Deadline {
        std::uint64_t id;
        std::function<time_point()> next;
    };

    void watch(int fd);
    void block();
    // Blocks on what fds_ holds, and the signal pipe.
    void waitOnFds();
    time_point nextDeadline(time_point now);
    Hook add(std::vector<Registered>& hooks, std::function<void()> hook);
    void remove(std::uint64_t id);

    Now now_;
    std::vector<int> polled_;  // since the last block
    std::vector<pollfd> fds_;  // kept, so that a block allocates nothing; their events after it
    std::vector<Registered> beforeBlock_;
    std::vector<Registered> beforeSleep_;
    std::vector<Deadline> deadlines_;
    static constexpr int kBlocksToSeeADeadline = 2;

    time_point wakeBy_ = time_point::max();
    int blocksPastDeadline_ = 0;
    int blocksPastOwners_ = 0;
    std::uint64_t nextId_ = 1;
    std::uint64_t blocks_ = 0;
    std::chrono::steady_clock::duration lastBlockLimit_{};
    int emptyRun_ = 0;
};

}  // namespace host
