#include "host/line/open_failure.h"

#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.h"

namespace {

struct OpenFailureText : ::testing::Test {
    testing_support::TempDir dir;
    std::filesystem::path byId = dir / "by-id";
    std::string device = (dir / "ttyUSB9").string();

    void SetUp() override { std::filesystem::create_directory(byId); }
    std::string message(int error) const { return host::cannotOpenMessage(device, error, byId); }
};

TEST_F(OpenFailureText, AMissingDeviceNamesTheAdaptersThatArePluggedIn) {
    EXPECT_EQ(message(ENOENT), "cannot open " + device +
                                   ": No such file or directory; no USB serial adapter is plugged "
                                   "in (" +
                                   byId.string() + "/ is empty)");
    std::filesystem::create_symlink("../../ttyUSB1", byId / "usb-Maker_Cable_B-if00-port0");
    std::filesystem::create_symlink("../../ttyUSB0", byId / "usb-Maker_Cable_A-if00-port0");
    for (const int error : {ENOENT, ENODEV, ENXIO}) {
        const auto text = message(error);
        EXPECT_NE(text.find("; the adapters plugged in are " +
                            (byId / "usb-Maker_Cable_A-if00-port0").string() + " " +
                            (byId / "usb-Maker_Cable_B-if00-port0").string() + " (a name under " +
                            byId.string() + "/ stays the same when replugged)"),
                  std::string::npos)
            << text;
    }
}

TEST_F(OpenFailureText, APermissionRefusedNamesTheGroupToJoin) {
    dir.write("ttyUSB9", std::string());
    EXPECT_EQ(message(EACCES), "cannot open " + device + ": Permission denied")
        << "the user is in the device's own group: no hint";
    const group* other = ::getgrnam("nogroup");
    if (other == nullptr || ::chown(device.c_str(), static_cast<uid_t>(-1), other->gr_gid) != 0) {
        GTEST_SKIP() << "cannot give a file to a group this user is not in";
    }
    EXPECT_EQ(message(EACCES), "cannot open " + device +
                                   ": Permission denied; the device belongs to the group "
                                   "nogroup, which this user is not in: sudo usermod -aG nogroup "
                                   "\"$USER\", then log in again");
}

TEST_F(OpenFailureText, OtherReasonsAreNamedPlainly) {
    EXPECT_EQ(message(EIO), "cannot open " + device + ": Input/output error");
    EXPECT_EQ(message(EBUSY), device + " is in use by another program");
}

}  // namespace
