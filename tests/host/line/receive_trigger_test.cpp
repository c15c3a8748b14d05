/*
 * Checks that a UART's receive trigger is lowered to one byte and later put back, and that the
 * level travels through a sysfs file. lowerReceiveTrigger returns the former level only if there
 * is something to restore, and that value is what restoreReceiveTrigger takes. A fake trigger in
 * memory records the writes for this logic, while files in a temporary directory take the driver's
 * place for the rest.
 */
#include "host/line/receive_trigger.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// A UART's trigger level in memory: what was set, and whether the driver takes it.
struct FakeTrigger : host::ReceiveTrigger {
    std::optional<int> level;
    bool settable = true;
    std::vector<int> sets;

    std::optional<int> get() override { return level; }
    bool set(int bytes) override {
        // Refused levels are recorded as well, so a test can tell a refused try from no try at
        // all.
        sets.push_back(bytes);
        if (settable) {
            level = bytes;
        }
        return settable;
    }
};

TEST(ReceiveTrigger, A16550AsEightBytesLoweredToOneAndPutBack) {
    FakeTrigger uart;
    uart.level = 8;
    const auto found = host::lowerReceiveTrigger(uart);
    ASSERT_EQ(found, 8);
    EXPECT_EQ(uart.level, 1);
    host::restoreReceiveTrigger(uart, *found);
    EXPECT_EQ(uart.sets, (std::vector<int>{1, 8}));
}

struct Case {
    const char* name;
    std::optional<int> level;
    bool settable;
    std::vector<int> sets;
};

class Untouched : public ::testing::TestWithParam<Case> {};

// Nothing to put back: one byte already, no trigger at all (a USB adapter, a pseudo-terminal),
// or a level only root may write.
TEST_P(Untouched, NothingToPutBack) {
    FakeTrigger uart;
    uart.level = GetParam().level;
    uart.settable = GetParam().settable;
    EXPECT_EQ(host::lowerReceiveTrigger(uart), std::nullopt);
    EXPECT_EQ(uart.sets, GetParam().sets);
}

// Only the last case tries a write: level 14 leads to set(1), which is refused, so sets is {1} and
// there is still nothing to restore.
INSTANTIATE_TEST_SUITE_P(Devices, Untouched,
                         ::testing::Values(Case{"oneByteAlready", 1, true, {}},
                                           Case{"noTrigger", std::nullopt, true, {}},
                                           Case{"notRoot", 14, false, {1}}),
                         testing_support::CaseName{});

TEST(ReceiveTrigger, TheSysfsFileIsReadAndWrittenAsTheDriverShowsIt) {
    testing_support::TempDir dir;
    dir.write("rx_trig_bytes", std::string("8\n"));
    host::SysfsReceiveTrigger uart(dir / "rx_trig_bytes");
    EXPECT_EQ(uart.get(), 8);
    EXPECT_TRUE(uart.set(1));
    const auto text = dir.read("rx_trig_bytes");
    EXPECT_EQ(std::string(text.begin(), text.end()), "1\n");

    // The directory is missing too, so opening the file for writing cannot create it.
    host::SysfsReceiveTrigger none(dir / "missing" / "rx_trig_bytes");
    EXPECT_EQ(none.get(), std::nullopt);
    EXPECT_FALSE(none.set(1));
}

TEST(ReceiveTrigger, TheFileIsTheOneOfTheDeviceALinkLeadsTo) {
    testing_support::TempDir dir;
    dir.write("ttyS7", std::string());
    std::filesystem::create_symlink(dir / "ttyS7", dir / "by-id-port0");
    // The name comes from the link's target: by-id-port0 leads to ttyS7. A path that leads nowhere
    // gives an empty path.
    EXPECT_EQ(host::receiveTriggerFile((dir / "by-id-port0").string()),
              std::filesystem::path("/sys/class/tty/ttyS7/rx_trig_bytes"));
    EXPECT_EQ(host::receiveTriggerFile((dir / "gone").string()), std::filesystem::path());
}

}  // namespace
