#pragma once

#include <chrono>

#include "console/clock.h"

namespace testing_support {

// A clock that moves only when told to: by sleep(), advance(), or a tick on every now().
class FakeClock : public console::Clock {
  public:
    time_point now() override {
        current_ += tick_;
        return current_;
    }
    void sleep(std::chrono::microseconds duration) override {
        current_ += duration;
        slept_ += duration;
    }
    void advance(std::chrono::microseconds duration) { current_ += duration; }
    // Lets every now() move time on, so that time-limited loops end without a real wait.
    void setTick(std::chrono::microseconds tick) { tick_ = tick; }
    std::chrono::microseconds slept() const { return slept_; }

  private:
    time_point current_{};
    std::chrono::microseconds tick_{0};
    std::chrono::microseconds slept_{0};
};

}  // namespace testing_support
