/*
 * Checks that the low-latency flag is switched on in a driver's serial flags and that the old
 * flags can be put back. Enabling returns the flags it found only if it changed them, and the
 * caller hands that value to the restoring call. The fake records each attempted set, so the tests
 * see writes as well as the final state.
 */
#include "host/line/low_latency.h"
#include "fake_serial_flags.h"
#include "support/case_name.h"

#include <linux/serial.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using host_tests::DriverFlags;
using host_tests::FakeSerialFlags;

constexpr int kFd = 3;
// Two unrelated flags, there to show that enabling adds its bit and keeps the others.
constexpr int kOther = ASYNC_SKIP_TEST | ASYNC_SPD_HI;

TEST(LowLatency, SwitchedOnAndPutBackAsFound) {
    DriverFlags driver;
    driver.flags = kOther;
    FakeSerialFlags device(driver);
    const auto found = host::enableLowLatency(device, kFd);
    ASSERT_EQ(found, kOther);
    EXPECT_EQ(driver.sets, std::vector<int>{kOther | ASYNC_LOW_LATENCY});
    host::restoreSerialFlags(device, kFd, *found);
    EXPECT_EQ(driver.flags, kOther);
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
    DriverFlags driver;
    driver.flags = GetParam().flags;
    driver.settable = GetParam().settable;
    FakeSerialFlags device(driver);
    EXPECT_EQ(host::enableLowLatency(device, kFd), std::nullopt);
    EXPECT_EQ(driver.sets, GetParam().sets);
}

// The refused row expects one recorded attempt although the flags stay as they were; the other two
// must not try to set anything.
INSTANTIATE_TEST_SUITE_P(
    Drivers, Quiet,
    ::testing::Values(Case{"alreadyOn", kOther | ASYNC_LOW_LATENCY, true, {}},
                      Case{"noFlags", std::nullopt, true, {}},
                      Case{"refused", kOther, false, {kOther | ASYNC_LOW_LATENCY}}),
    testing_support::CaseName{});

}  // namespace
