#pragma once

#include <chrono>

namespace console {

// Time is an input: pauses and the receiver's poll budget read this, tests step a fake one.
class Clock {
  public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual time_point now() = 0;
    // Lets the given time pass; keys are not read meanwhile.
    virtual void sleep(std::chrono::microseconds duration) = 0;
    // The wait under way looks at the clock again at `deadline`: a host that sleeps while
    // nothing comes in wakes by then.
    virtual void wakeBy(time_point /*deadline*/) {}
};

}  // namespace console
