#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace host {

// Makes the program's polling loops cheap. The loops stay as they are; every empty poll of the
// keyboard or the line is reported here with the descriptor it looked at, and after a short run
// of them the process blocks in one poll() on those descriptors (and the signal pipe) for a few
// milliseconds, returning at once when any has input. Only what the program polled since the
// last block is waited on: a line nobody reads at a menu, with a byte pending or hung up, never
// wakes the process.
class Waiter {
  public:
    static constexpr int kSpinPolls = 32;
    static constexpr std::chrono::milliseconds kMaxBlock{20};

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

    // An empty poll of `fd` (-1: nothing to wait on, such as a dead line); blocks now and then.
    // Throws Interrupted after a signal; once it was thrown, no poll blocks (the way out).
    void emptyPoll(int fd);
    // An empty poll after which nothing can come soon: blocks at once.
    void blockNow(int fd);
    // Input was seen: the run of empty polls starts again.
    void gotInput() { emptyRun_ = 0; }
    // Sleeps for the duration, woken early only by a signal (which throws Interrupted).
    void sleep(std::chrono::microseconds duration);
    void runBeforeBlock();

  private:
    struct Registered {
        std::uint64_t id;
        std::function<void()> run;
    };

    void watch(int fd);
    void block(int timeoutMs);
    Hook add(std::vector<Registered>& hooks, std::function<void()> hook);
    void remove(std::uint64_t id);

    std::vector<int> polled_;  // since the last block
    std::vector<pollfd> fds_;  // kept, so that a block allocates nothing
    std::vector<Registered> beforeBlock_;
    std::vector<Registered> beforeSleep_;
    std::uint64_t nextId_ = 1;
    int emptyRun_ = 0;
};

}  // namespace host
