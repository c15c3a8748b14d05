#pragma once

#include <optional>
#include <vector>

#include "host/line/low_latency.h"

namespace host_tests {

// A driver's serial flags in memory: what they hold, whether they can be set at all, and each
// value set.
struct DriverFlags {
    std::optional<int> flags;
    bool settable = true;
    std::vector<int> sets;
};

// The access to them that a line is given, whatever descriptor it asks about.
class FakeSerialFlags final : public host::SerialFlags {
  public:
    explicit FakeSerialFlags(DriverFlags& driver) : driver_(driver) {}

    std::optional<int> get(int) override { return driver_.flags; }
    bool set(int, int value) override {
        driver_.sets.push_back(value);
        if (driver_.settable) {
            driver_.flags = value;
        }
        return driver_.settable;
    }

  private:
    DriverFlags& driver_;
};

}  // namespace host_tests
