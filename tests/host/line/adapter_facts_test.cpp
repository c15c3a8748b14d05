/*
 * Checks that adapterFacts finds a serial device's name, driver and timing settings by following
 * links through sysfs. The fixture builds a small tree in a temporary directory and each test
 * passes its root in, so no real adapter is needed.
 */
#include "host/line/adapter_facts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A sysfs tree as the kernel lays it out for an FTDI adapter and a PC's UART, with device
// nodes of the same names beside it.
class AdapterFactsTest : public testing::Test {
  protected:
    AdapterFactsTest() {
        device("ttyUSB0", "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0",
               "bus/usb-serial/drivers/ftdi_sio");
        write(sys / "bus/usb-serial/devices/ttyUSB0/latency_timer", "16\n");
        device("ttyS0", "devices/pnp0/00:04", "bus/pnp/drivers/serial");
        write(sys / "class/tty/ttyS0/rx_trig_bytes", "8\n");
        fs::create_directories(dev);
        for (const char* name : {"ttyUSB0", "ttyS0", "pts7"}) {
            write(dev / name, "");
        }
        fs::create_directories(dev / "serial/by-id");
        // The target is relative to the link's own directory: two steps up from serial/by-id is
        // dev.
        fs::create_symlink("../../ttyUSB0", dev / "serial/by-id/usb-FTDI_FT232R-if00-port0");
    }

    // Links the class entry to the device's place, and that place to its driver's directory. The
    // driver's name is thus the last part of a link's target, such as ftdi_sio.
    void device(const std::string& name, const std::string& at, const std::string& driver) {
        fs::create_directories(sys / at);
        fs::create_directories(sys / driver);
        fs::create_directories(sys / "class/tty" / name);
        fs::create_directory_symlink(sys / at, sys / "class/tty" / name / "device");
        fs::create_directory_symlink(sys / driver, sys / at / "driver");
    }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // Must stay first: members are initialised in the order of declaration, and the two paths
    // below are built from it.
    testing_support::TempDir dir;
    fs::path sys = dir / "sys";
    fs::path dev = dir / "dev";
};

TEST_F(AdapterFactsTest, AnFtdiAdapterByItsLinkHasItsDriverAndLatencyTimer) {
    const auto facts =
        host::adapterFacts((dev / "serial/by-id/usb-FTDI_FT232R-if00-port0").string(), sys);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->name, "ttyUSB0");
    EXPECT_EQ(facts->driver, "ftdi_sio");
    EXPECT_TRUE(facts->usb);
    EXPECT_EQ(facts->latencyTimerMs, 16);
    EXPECT_EQ(facts->receiveTrigger, std::nullopt);
}

TEST_F(AdapterFactsTest, AUartHasItsReceiveTrigger) {
    const auto facts = host::adapterFacts((dev / "ttyS0").string(), sys);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->driver, "serial");
    EXPECT_FALSE(facts->usb);
    EXPECT_EQ(facts->latencyTimerMs, std::nullopt);
    EXPECT_EQ(facts->receiveTrigger, 8);
}

TEST_F(AdapterFactsTest, WhatSysfsDoesNotKnowHasNoFacts) {
    // The node pts7 exists but has no entry under class/tty; ttyUSB9 has neither.
    EXPECT_FALSE(host::adapterFacts((dev / "pts7").string(), sys)) << "a pseudo-terminal";
    EXPECT_FALSE(host::adapterFacts((dev / "ttyUSB9").string(), sys)) << "no such device";
}

}  // namespace
