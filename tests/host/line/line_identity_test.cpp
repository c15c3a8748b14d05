/*
 * Checks the rule that decides whether a serial line lost during use may be opened again under its
 * name. An identity is built from the link, if the name was one, and the device as first opened;
 * it then judges the link and device found later. The answers are Same, NotYet and Never. All stat
 * records are made up in memory, so no real device is touched.
 */
#include "host/line/line_identity.h"

#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

using host::LineIdentity;
using Verdict = LineIdentity::Verdict;

struct stat charDevice(unsigned major, unsigned minor) {
    struct stat device {};
    device.st_mode = S_IFCHR | 0660;
    device.st_rdev = ::makedev(major, minor);
    return device;
}

// Inode and change time are the only parts that vary, since they are what tells a link made again
// from the old one.
struct stat linkMade(ino_t inode, long at) {
    struct stat link {};
    link.st_mode = S_IFLNK | 0777;
    link.st_dev = ::makedev(0, 5);
    link.st_ino = inode;
    link.st_ctim = {at, 0};
    return link;
}

// Linux major numbers of pseudo-terminals, USB serial adapters and ACM modems.
constexpr unsigned kPts = 136, kUsb = 188, kAcm = 166;

// Which lines may be opened again after a loss, and as what.
TEST(LineIdentity, ALostLineComesBackOnlyAsTheSameLine) {
    struct Case {
        const char* name;
        std::optional<struct stat> linkThen;
        struct stat opened;
        std::optional<struct stat> linkNow;
        struct stat device;
        Verdict verdict;
    };
    // Pseudo-terminal numbers are reused, so only a remade link vouches for one: inode 40 with its
    // time moved from 100 to 105 is enough, even though the minor went from 3 to 4. For an adapter
    // an unchanged link will do, and the minor may move from 0 to 1.
    const Case cases[] = {
        {"a bare pseudo-terminal's number is the next one's", std::nullopt, charDevice(kPts, 3),
         std::nullopt, charDevice(kPts, 3), Verdict::Never},
        {"a link to one that nobody made again", linkMade(40, 100), charDevice(kPts, 3),
         linkMade(40, 100), charDevice(kPts, 3), Verdict::NotYet},
        {"a link to one made again", linkMade(40, 100), charDevice(kPts, 3), linkMade(41, 105),
         charDevice(kPts, 3), Verdict::Same},
        {"a link to one made again in place", linkMade(40, 100), charDevice(kPts, 3),
         linkMade(40, 105), charDevice(kPts, 4), Verdict::Same},
        {"a link to one, now a bare name", linkMade(40, 100), charDevice(kPts, 3), std::nullopt,
         charDevice(kPts, 3), Verdict::NotYet},
        {"an adapter's by-id name", linkMade(50, 100), charDevice(kUsb, 0), linkMade(50, 100),
         charDevice(kUsb, 1), Verdict::Same},
        {"a bare ttyUSB number, an adapter again", std::nullopt, charDevice(kUsb, 0), std::nullopt,
         charDevice(kUsb, 0), Verdict::Same},
        {"a bare number, now another driver's", std::nullopt, charDevice(kUsb, 0), std::nullopt,
         charDevice(kAcm, 0), Verdict::NotYet},
        {"a bare number, now a pseudo-terminal", std::nullopt, charDevice(kUsb, 0), std::nullopt,
         charDevice(kPts, 0), Verdict::NotYet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LineIdentity identity(c.linkThen, c.opened);
        EXPECT_EQ(identity.judge(c.linkNow, c.device), c.verdict);
        // Never has to be known from the opening alone, before there is anything to judge; NotYet
        // still leaves the line worth trying.
        EXPECT_EQ(identity.reopenable(), c.verdict != Verdict::Never);
    }
    struct stat plainFile {};
    plainFile.st_mode = S_IFREG | 0644;
    EXPECT_EQ(LineIdentity(std::nullopt, charDevice(kUsb, 0)).judge(std::nullopt, plainFile),
              Verdict::NotYet)
        << "only a device is a line";
}

}  // namespace
