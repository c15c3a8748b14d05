/*
 * Checks the COM1 line that is a pseudo-terminal, with a Partner opening the slave end as another
 * program would. Most tests go through openCom1 and the emulated port: bytes cross in both
 * directions, and the line's state follows the partner as it comes and goes. One test drives
 * PtyLine directly with a fake clock to pin down when it looks for a partner. The last group
 * covers the optional symbolic link to the slave: when it is made, replaced, left alone or
 * removed.
 */
#include "host/line/pty_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "host/line/com1.h"
#include "line_checks.h"
#include "serial/uart.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A partner program's end of the pseudo-terminal.
class Partner {
  public:
    // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_NONBLOCK keeps
    // calls on it from waiting. A failed open leaves a negative descriptor, which tests can check
    // through fd().
    explicit Partner(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Partner() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor twice.
    Partner(const Partner&) = delete;
    Partner& operator=(const Partner&) = delete;

    int fd() const { return fd_; }
    void write(const Bytes& bytes) const {
        // A short write counts as a failure too. ASSERT leaves only this function, so the calling
        // test goes on after it.
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    Bytes read(std::size_t count) const { return host_tests::readFrom(fd_, count); }

  private:
    int fd_;
};

// Cuts off the "COM1: " prefix. It fits only a line opened without a link, since otherwise the
// description goes on with the link in parentheses.
std::string slaveOf(const host::Com1& com1) {
    return com1.description().substr(std::string("COM1: ").size());
}

struct PtyFixture : ::testing::Test {
    // The order of these members matters: com1 is opened with the waiter, and port and slave are
    // taken from com1. Destruction runs the other way, so the waiter outlives the line.
    host::Waiter waiter;
    std::unique_ptr<host::Com1> com1 = host::openCom1("pty", waiter);
    serial::IoPort& port = com1->port();
    std::string slave = slaveOf(*com1);
};

TEST_F(PtyFixture, DescriptionNamesTheSlaveForAPartnerToOpen) {
    EXPECT_TRUE(slave.starts_with("/dev/pts/")) << slave;
    struct stat device {};
    ASSERT_EQ(::stat(slave.c_str(), &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

TEST_F(PtyFixture, APartnerTalksBothWaysAndSeesTheLineSetUp) {
    Partner partner(slave);
    ASSERT_GE(partner.fd(), 0);
    serial::lineSetup(port, 2400);
    termios t{};
    // Both ends of a pseudo-terminal share one set of terminal settings, so the speed set through
    // the port can be read at the partner's end.
    ASSERT_EQ(::tcgetattr(partner.fd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B2400);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "a partner that leaves the settings gets raw";
    EXPECT_EQ(t.c_iflag & PARMRK, 0u) << "marking would double the partner's FFh bytes";

    partner.write({0x15, 0xFF});
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
    EXPECT_EQ(host_tests::receiveAll(port), (Bytes{0x15, 0xFF}));
    // FFh would show marking, and 0Dh and 0Ah would show any translation of line ends; all four
    // bytes must arrive unchanged.
    host_tests::transmit(port, waiter, Bytes{0x01, 0xFF, 0x0D, 0x0A});
    EXPECT_EQ(partner.read(4), (Bytes{0x01, 0xFF, 0x0D, 0x0A}));
}

TEST_F(PtyFixture, WhatIsSentWithNobodyThereIsLost) {
    host_tests::transmit(port, waiter, Bytes{0x15, 0x15});
    Partner partner(slave);
    host_tests::transmit(port, waiter, Bytes{0x06});
    // Asks for three bytes, as many as were sent in all, so that the two sent earlier would show
    // up if they had been kept.
    EXPECT_EQ(partner.read(3), (Bytes{0x06}));
}

TEST_F(PtyFixture, APartnerCanLeaveAndComeBack) {
    const auto state = [&] { return com1->status().state; };
    EXPECT_EQ(state(), host::LineState::Down) << "nobody there yet";
    {
        Partner first(slave);
        EXPECT_TRUE(host_tests::pollUntil(
            port, waiter, [&] { return state() == host::LineState::Open; },
            std::chrono::seconds(2)));
        first.write({0x41});
        ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
        EXPECT_EQ(port.in(serial::kData), 0x41);
    }
    // The first partner closed its end when the scope ended. From here the line must neither
    // invent data nor wake the waiter again and again.
    const auto polls = host_tests::pollAwhile(port, waiter);
    EXPECT_FALSE(polls.sawData);
    EXPECT_LE(polls.blocks, host_tests::kMostQuietBlocks) << "a pty without partner must not spin";
    host_tests::transmit(port, waiter, Bytes{0x15});
    EXPECT_EQ(state(), host::LineState::Down);

    Partner second(slave);
    second.write({0x42});
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
    EXPECT_EQ(port.in(serial::kData), 0x42);
    host_tests::transmit(port, waiter, Bytes{0x06});
    // Asks for one byte more than expected, so that the 15h sent while nobody was there would be
    // noticed.
    EXPECT_EQ(second.read(2), (Bytes{0x06}));
}

TEST_F(PtyFixture, APartnerThatWritesAndLeavesIsStillHeard) {
    // The temporary Partner is destroyed at the end of this statement, so its end is closed before
    // the line first looks for the bytes.
    Partner(slave).write({0x04, 0x18});
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
    EXPECT_EQ(host_tests::receiveAll(port), (Bytes{0x04, 0x18}));
}

// The line reads the time it is given: with no partner, it looks for one once a check, and a
// partner that came meanwhile is seen at the next look, not before.
TEST(PtyLineTime, APartnerIsLookedForOnceACheckByTheLinesClock) {
    using namespace std::chrono_literals;
    testing_support::FakeClock clock;
    host::PtyLine line(std::nullopt, [&] { return clock.now(); });
    const auto start = clock.now();
    host::RxQueue queue;
    // The first receive looks at once, finds nobody and sets the next look one kPartnerCheck
    // later.
    line.receive(queue);
    EXPECT_EQ(line.state(), host::LineState::Down);
    EXPECT_EQ(line.nextAttention(), start + host::PtyLine::kPartnerCheck);
    Partner partner(line.slavePath());
    // Stops 1 ms short of the check. The partner is already there, so only the clock can keep the
    // state Down.
    clock.advance(host::PtyLine::kPartnerCheck - 1ms);
    line.receive(queue);
    EXPECT_EQ(line.state(), host::LineState::Down) << "looked before the check was due";
    clock.advance(1ms);
    line.receive(queue);
    EXPECT_EQ(line.state(), host::LineState::Open);
    // With a partner there is nothing left to look for at a set time, and the furthest time point
    // says so.
    EXPECT_EQ(line.nextAttention(), std::chrono::steady_clock::time_point::max());
}

struct LinkFixture : ::testing::Test {
    testing_support::TempDir dir;
    host::Waiter waiter;
    fs::path link = dir / "com1";
};

TEST_F(LinkFixture, TheLinkPointsAtTheSlaveAndGoesAtTheEnd) {
    {
        auto com1 = host::openCom1("pty:" + link.string(), waiter);
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(com1->description(),
                  "COM1: " + fs::read_symlink(link).string() + " (" + link.string() + ")");
        // Opens through the link instead of the slave's own path, as a partner set up with a fixed
        // name would.
        Partner partner(link.string());
        EXPECT_GE(partner.fd(), 0);
    }
    // symlink_status looks at the link itself. A plain exists follows it, and would also be false
    // for a link left behind whose terminal is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(LinkFixture, AStaleLinkIsReplaced) {
    // A link whose target does not exist, like one left by a run that ended without cleaning up.
    fs::create_symlink("/dev/pts/no-such-pty", link);
    auto com1 = host::openCom1("pty:" + link.string(), waiter);
    EXPECT_TRUE(fs::read_symlink(link).string().starts_with("/dev/pts/"));
    // exists follows the link, so this shows that the new target is really there, unlike the old
    // one.
    EXPECT_TRUE(fs::exists(link));
}

TEST_F(LinkFixture, AFileInTheWayIsLeftAlone) {
    dir.write("com1", std::string("keep me"));
    try {
        host::openCom1("pty:" + link.string(), waiter);
        FAIL() << "made a link over a file";
    } catch (const host::Com1Error& error) {
        EXPECT_EQ(error.message, "cannot make the link " + link.string() +
                                     ": it exists and is not a symbolic link");
    }
    // The refusal must come before anything is removed, so the file still has its content.
    EXPECT_EQ(dir.read("com1"), (Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

TEST_F(LinkFixture, ALinkAnotherRunTookOverIsNotRemoved) {
    auto com1 = host::openCom1("pty:" + link.string(), waiter);
    // Replaces the link while the line is still open, as a second run given the same path would.
    fs::remove(link);
    fs::create_symlink("/dev/pts/other", link);
    // Destroys the line now, so that its cleanup has run before the link is read. It may remove
    // the link only if it still points at its own slave.
    com1.reset();
    EXPECT_EQ(fs::read_symlink(link), "/dev/pts/other");
}

}  // namespace
