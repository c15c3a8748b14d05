#include "host/line/low_latency.h"
#include "support/case_name.h"

#include <linux/serial.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A driver's serial flags in memory: what was set, and whether it can get or set at all.
struct FakeFlags : host::SerialFlags {
    std::optional<int> flags;
    bool settable = true;
    std::vector<int> sets;

    std::optional<int> get() override { return flags; }
    bool set(int value) override {
        sets.push_back(value);
        if (settable) {
            flags = value;
        }
        return settable;
    }
};

constexpr int kOther = ASYNC_SKIP_TEST | ASYNC_SPD_HI;

TEST(LowLatency, SwitchedOnAndPutBackAsFound) {
    FakeFlags device;
    device.flags = kOther;
    const auto found = host::enableLowLatency(device);
    ASSERT_EQ(found, kOther);
    EXPECT_EQ(device.sets, std::vector<int>{kOther | ASYNC_LOW_LATENCY});
    host::restoreSerialFlags(device, *found);
    EXPECT_EQ(device.flags, kOther);
}

struct Case {
    const char* name;
    std::optional<int> flags;
    bool settable;
    std::vector<int> sets;
};

class Quiet : public ::testing::TestWithParam<Case> {};

// Nothing to put back, and nothing said: the mode is on already, or the driver has no such
// flags (a pseudo-terminal, many drivers), or refuses to change them.
TEST_P(Quiet, NothingToPutBack) {
    FakeFlags device;
    device.flags = GetParam().flags;
    device.settable = GetParam().settable;
    EXPECT_EQ(host::enableLowLatency(device), std::nullopt);
    EXPECT_EQ(device.sets, GetParam().sets);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, Quiet,
    ::testing::Values(Case{"alreadyOn", kOther | ASYNC_LOW_LATENCY, true, {}},
                      Case{"noFlags", std::nullopt, true, {}},
                      Case{"refused", kOther, false, {kOther | ASYNC_LOW_LATENCY}}),
    testing_support::CaseName{});

}  // namespace
