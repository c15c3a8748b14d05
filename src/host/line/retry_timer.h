#pragma once

#include <chrono>

namespace host {

// Paces the attempts of a line that is down to bring itself back: one about every second, the
// first at once.
class RetryTimer {
  public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    // True, and the next attempt a second away, when an attempt is due.
    bool due() {
        const auto now = std::chrono::steady_clock::now();
        if (now < next_) {
            return false;
        }
        next_ = now + kInterval;
        return true;
    }
    // The next attempt at once (the line was just lost).
    void now() { next_ = {}; }

  private:
    std::chrono::steady_clock::time_point next_{};
};

}  // namespace host
