#pragma once

#include "console/clock.h"
#include "host/services/waiter.h"

namespace host {

// The waiter's clock (the monotonic one, but for a test's waiter); a pause sleeps in the waiter,
// so a signal still ends it at once, and a wait's deadline ends the waiter's blocks.
class HostClock : public console::Clock {
  public:
    explicit HostClock(Waiter& waiter) : waiter_(waiter) {}
    time_point now() override { return waiter_.now(); }
    void sleep(std::chrono::microseconds duration) override { waiter_.sleep(duration); }
    void wakeBy(time_point deadline) override { waiter_.wakeBy(deadline); }

  private:
    Waiter& waiter_;
};

}  // namespace host
