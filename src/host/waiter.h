#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace host {

// Makes the program's polling loops cheap. The loops stay as they are; every empty poll of the
// keyboard or the line is reported here, and after a short run of them the process blocks in
// one poll() on all inputs (and the signal pipe) for a few milliseconds, returning at once
// when any has input.
class Waiter {
public:
    static constexpr int kSpinPolls = 32;
    static constexpr std::chrono::milliseconds kMaxBlock{20};

    void addInput(int fd);
    void removeInput(int fd);
    // Run before the process blocks or sleeps: flush pending line output, draw the screen.
    void addBeforeBlock(std::function<void()> hook);

    // An empty poll; blocks now and then. Throws Interrupted after a signal.
    void emptyPoll();
    // Input was seen: the run of empty polls starts again.
    void gotInput() { emptyRun_ = 0; }
    // Sleeps for the duration, woken early only by a signal (which throws Interrupted).
    void sleep(std::chrono::microseconds duration);
    void runBeforeBlock();

private:
    void block(int timeoutMs);

    std::vector<int> inputs_;
    std::vector<std::function<void()>> beforeBlock_;
    int emptyRun_ = 0;
};

}  // namespace host
