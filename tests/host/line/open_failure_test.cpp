/*
 * Checks the text a user sees when a serial device cannot be opened. The fixture passes
 * cannotOpenMessage an errno value, a device path and a folder of adapter names, so no real
 * adapter or failing open is needed. What is on disk at that moment, the folder's entries and the
 * device's mode and group, decides which hint follows the system's error text. The table test
 * skips the disk and hands permissionAdvice a ready-made DeviceAccess, which covers owners and
 * modes that an ordinary user could not set up.
 */
#include "host/line/open_failure.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct OpenFailureText : ::testing::Test {
    testing_support::TempDir dir;
    // Stands in for the system's folder of adapter names; SetUp makes it afresh and empty for each
    // test.
    std::filesystem::path byId = dir / "by-id";
    // Only a path at first: the permission test creates a file here, the others leave it missing.
    std::string device = (dir / "ttyUSB9").string();

    void SetUp() override { std::filesystem::create_directory(byId); }
    std::string message(int error) const { return host::cannotOpenMessage(device, error, byId); }
};

// Without any adapter the folder of their names is not there at all: said as it is.
TEST_F(OpenFailureText, NoFolderOfAdaptersIsSaidToBeMissing) {
    // Undoes SetUp, as a missing folder and an empty one are worded differently.
    std::filesystem::remove(byId);
    EXPECT_EQ(message(ENOENT), "cannot open " + device +
                                   ": No such file or directory; no USB serial adapter is plugged "
                                   "in (" +
                                   byId.string() + "/ does not exist)");
}

TEST_F(OpenFailureText, AMissingDeviceNamesTheAdaptersThatArePluggedIn) {
    EXPECT_EQ(message(ENOENT), "cannot open " + device +
                                   ": No such file or directory; no USB serial adapter is plugged "
                                   "in (" +
                                   byId.string() + "/ is empty)");
    // B is made before A while the expected text lists A first, so the names must come out sorted,
    // not in the order of creation.
    std::filesystem::create_symlink("../../ttyUSB1", byId / "usb-Maker_Cable_B-if00-port0");
    std::filesystem::create_symlink("../../ttyUSB0", byId / "usb-Maker_Cable_A-if00-port0");
    // All three errors must bring the same list; only the system's wording before it differs, so
    // the test searches for the part after the semicolon.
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
    // Set explicitly so that the umask cannot take away the group's read and write bits, on which
    // the hint depends.
    std::filesystem::permissions(device, std::filesystem::perms(0660));
    EXPECT_EQ(message(EACCES), "cannot open " + device + ": Permission denied")
        << "the user is in the device's own group: no hint";
    const group* other = ::getgrnam("nogroup");
    // An owner of -1 leaves the owner as it is. Without privilege a file can be given only to a
    // group its owner belongs to, so an ordinary user usually ends in the skip; the group may also
    // not exist on this system.
    if (other == nullptr || ::chown(device.c_str(), static_cast<uid_t>(-1), other->gr_gid) != 0) {
        GTEST_SKIP() << "cannot give a file to a group this user is not in";
    }
    EXPECT_EQ(message(EACCES), "cannot open " + device +
                                   ": Permission denied; the group nogroup may read and write "
                                   "it, and this user is not in it: sudo usermod -aG nogroup "
                                   "\"$USER\", then log in again");
}

// A group is named only when it may read and write the device and is not root's; otherwise
// the advice says who may, and how such access is usually given.
TEST(PermissionAdvice, NamesAGroupOnlyWhereJoiningItWouldHelp) {
    struct Case {
        const char* name;
        const char* owner;
        const char* group;
        // File type and permission bits together, as in st_mode; the type gives the leading c in
        // the expected text.
        unsigned mode;
        bool userInGroup;
        std::string advice;
    };
    // Starts with the parenthesis that closes the one each row opens before its mode string.
    const std::string usual =
        "): access to a serial port is usually given by a udev rule or by the distribution's "
        "dialout group";
    // The group counts only with both read and write: 0640 and 0620 each lack one, so the advice
    // names the owner alone. With mode 0000 root is still named. A user already in a fitting group
    // gets no advice, as joining it would change nothing.
    const std::vector<Case> cases = {
        {"root's own device", "root", "root", S_IFCHR | 0600, false,
         "; only root may read and write it (crw-------" + usual},
        {"root's group may", "root", "root", S_IFCHR | 0660, false,
         "; only root and the group root may read and write it (crw-rw----" + usual},
        {"the group may only read", "root", "dialout", S_IFCHR | 0640, false,
         "; only root may read and write it (crw-r-----" + usual},
        {"the dialout group", "root", "dialout", S_IFCHR | 0660, false,
         "; the group dialout may read and write it, and this user is not in it: sudo usermod "
         "-aG dialout \"$USER\", then log in again"},
        {"a group the user is in already", "root", "dialout", S_IFCHR | 0660, true, ""},
        {"a user's device", "ann", "ann", S_IFCHR | 0620, false,
         "; only ann may read and write it (crw--w----" + usual},
        {"nobody may", "root", "uucp", S_IFCHR | 0000, false,
         "; only root may read and write it (c---------" + usual},
    };
    for (const auto& c : cases) {
        // The third field says whether the group is root's; it is worked out from the name here so
        // that a row cannot contradict itself.
        const host::DeviceAccess access{c.owner, c.group, std::string(c.group) == "root", c.mode,
                                        c.userInGroup};
        EXPECT_EQ(host::permissionAdvice(access), c.advice) << c.name;
    }
}

TEST_F(OpenFailureText, OtherReasonsAreNamedPlainly) {
    EXPECT_EQ(message(EIO), "cannot open " + device + ": Input/output error");
    // EBUSY replaces the whole sentence instead of being added after "cannot open".
    EXPECT_EQ(message(EBUSY), device + " is in use by another program");
}

}  // namespace
