#pragma once

#include <chrono>

namespace host {

// Paces the attempts of a line that is down to bring itself back: one about every second, the
// first at once.
class RetryTimer {
  public:
    using time_point = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds kInterval{1000};

    // True, and the next attempt a second away, when an attempt is due at `now`.
    bool due(time_point now) {
        if (now < next_) {
            return false;
        }
        next_ = now + kInterval;
        return true;
    }
    // The next attempt at once (the line was just lost).
    void soon() { next_ = {}; }
    time_point next() const { return next_; }

  private:
    time_point next_{};
};

}  // namespace host
