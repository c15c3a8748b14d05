#include "host/line/tty_line.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "fake_serial_flags.h"
#include "host/line/com1.h"
#include "line_checks.h"
#include "serial/uart.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using host_tests::sameTermios;

// A pseudo-terminal whose slave side stands in for a serial device; the test plays the far
// end on the master side.
struct DeviceFixture : ::testing::Test {
    int master = -1;
    int slave = -1;
    std::string path;
    host::Waiter waiter;

    void SetUp() override {
        char name[128];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
    }
    void TearDown() override {
        if (master >= 0) {
            ::close(master);
        }
        ::close(slave);
    }
    termios settings() const {
        termios t{};
        ::tcgetattr(slave, &t);
        return t;
    }
    void partnerWrites(const Bytes& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

TEST_F(DeviceFixture, LineSetupGivesTheDeviceItsRateAndARaw8N1Line) {
    auto com1 = host::openCom1(path, waiter);
    EXPECT_EQ(com1->description(), "COM1: " + path);
    for (const auto& [rate, speed] : {std::pair{9600, B9600}, std::pair{110, B110}}) {
        serial::lineSetup(com1->port(), rate);
        const termios t = settings();
        EXPECT_EQ(cfgetospeed(&t), speed);
        EXPECT_EQ(cfgetispeed(&t), speed);
        EXPECT_EQ(t.c_cflag & CSIZE, CS8);
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
    }
}

// A pseudo-terminal keeps no rate by itself: the ends judge by its time only when the user
// vouches for its far end.
TEST_F(DeviceFixture, APseudoTerminalKeepsTheRateOnlyWhenTheUserSaysSo) {
    EXPECT_EQ(host::openCom1(path, waiter)->port().timing(), serial::LineTiming::Unknown);
    EXPECT_EQ(host::openCom1(path, waiter, {}, host::StdioRate::AsFound, host::LinePacing::Vouched)
                  ->port()
                  .timing(),
              serial::LineTiming::BackToBack);
}

// The status line shows no rate until the program sets one (a snapshot reads the rate found
// and sets none), and then the one it set, even where the device already ran at it.
TEST_F(DeviceFixture, TheStatusShowsOnlyARateTheProgramSet) {
    struct Case {
        speed_t found;
        unsigned rate;
    };
    for (const Case& c : {Case{B38400, 2400}, Case{B2400, 2400}, Case{B9600, 300}}) {
        const auto [found, rate] = c;
        termios settingsFound = settings();
        cfsetspeed(&settingsFound, found);
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &settingsFound), 0);
        auto com1 = host::openCom1(path, waiter);
        EXPECT_EQ(com1->status().bitRate, 0u);
        const auto snapshot = serial::takeSnapshot(com1->port());
        EXPECT_EQ(com1->status().bitRate, 0u) << "after the snapshot";
        serial::lineSetup(com1->port(), static_cast<int>(rate));
        EXPECT_EQ(com1->status().bitRate, rate);
        serial::restoreSnapshot(com1->port(), snapshot);
    }
}

TEST_F(DeviceFixture, SnapshotShowsTheSettingsFoundAndTheEndRestoresThemExactly) {
    // A pseudo-terminal keeps 8 data bits without parity, but takes a rate and 2 stop bits.
    termios found = settings();
    found.c_cflag |= CSTOPB;
    cfsetspeed(&found, B2400);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &found), 0);
    found = settings();

    {
        auto com1 = host::openCom1(path, waiter);
        EXPECT_FALSE(sameTermios(settings(), found)) << "the line runs raw while it is open";
        const auto snapshot = serial::takeSnapshot(com1->port());
        EXPECT_EQ(snapshot.lcr, 0x07);
        EXPECT_EQ(snapshot.divisorLow, 48);
        EXPECT_EQ(snapshot.divisorHigh, 0);
        serial::lineSetup(com1->port(), 9600);
        serial::restoreSnapshot(com1->port(), snapshot);
    }
    EXPECT_TRUE(sameTermios(settings(), found));
}

TEST_F(DeviceFixture, BytesTravelBothWaysWithARealFfKept) {
    auto com1 = host::openCom1(path, waiter);
    auto& port = com1->port();
    serial::lineSetup(port, 9600);
    partnerWrites({0x01, 0xFF, 0x00, 0x15});
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
    EXPECT_EQ(host_tests::receiveAll(port), (Bytes{0x01, 0xFF, 0x00, 0x15}));

    const Bytes reply{0x06, 0xFF, 0x0A};
    host_tests::transmit(port, waiter, reply);
    EXPECT_EQ(host_tests::readFrom(master, reply.size()), reply);
}

// The program's last reply and then its end, as a receiver that has answered the end of a
// file: a partner that reads in its own time, a few milliseconds after the byte came, still
// finds it sent at the rate it was written at, not at the old rate the end gave back.
TEST_F(DeviceFixture, TheLastReplyCrossesAtItsRateBeforeTheEndRestoresTheOldOne) {
    for (const auto& [rate, speed] : {std::pair{300, B300}, std::pair{2400, B2400}}) {
        speed_t rateSeen = B0;
        {
            auto com1 = host::openCom1(path, waiter);
            const auto snapshot = serial::takeSnapshot(com1->port());
            serial::lineSetup(com1->port(), rate);
            std::thread partner([&] {
                pollfd in{master, POLLIN, 0};
                ::poll(&in, 1, 2000);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const termios t = settings();
                rateSeen = cfgetospeed(&t);
            });
            serial::sendDirect(com1->port(), 0x06);
            serial::restoreSnapshot(com1->port(), snapshot);
            com1.reset();
            partner.join();
        }
        EXPECT_EQ(rateSeen, speed) << "at " << rate << " bit/s";
        EXPECT_EQ(host_tests::readFrom(master, 1), Bytes{0x06});
    }
}

TEST_F(DeviceFixture, BytesTheDriverMarksShowTheirErrorsInTheLineStatus) {
    auto com1 = host::openCom1(path, waiter);
    auto& port = com1->port();
    // A pseudo-terminal has no parity or framing errors to mark; with marking off, the far end
    // can write the driver's marks itself.
    termios t = settings();
    t.c_iflag &= ~static_cast<tcflag_t>(PARMRK);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &t), 0);
    partnerWrites({0xFF, 0x00, 0x41, 0x42, 0xFF, 0x00, 0x00});

    std::uint8_t status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while ((status & serial::kLsrDataReady) == 0 && std::chrono::steady_clock::now() < end) {
        status = port.in(serial::kLsr);
    }
    EXPECT_EQ(status & (serial::kLsrDataReady | serial::kLsrErrors),
              serial::kLsrDataReady | serial::kLsrFraming);
    EXPECT_EQ(port.in(serial::kLsr)&serial::kLsrErrors, 0) << "the first read cleared them";
    EXPECT_EQ(port.in(serial::kData), 0x41);
    EXPECT_EQ(port.in(serial::kLsr)&serial::kLsrErrors, 0);
    EXPECT_EQ(port.in(serial::kData), 0x42);
    EXPECT_EQ(port.in(serial::kLsr) & (serial::kLsrErrors | serial::kLsrBreak),
              serial::kLsrFraming | serial::kLsrBreak);
    EXPECT_EQ(port.in(serial::kData), 0x00);
}

TEST_F(DeviceFixture, AClosedFarEndIsASilentLineThatDoesNotSpin) {
    auto com1 = host::openCom1(path, waiter);
    auto& port = com1->port();
    ::close(master);
    master = -1;
    const auto polls = host_tests::pollAwhile(port, waiter);
    EXPECT_FALSE(polls.sawData);
    EXPECT_LE(polls.blocks, host_tests::kMostQuietBlocks);
    host_tests::transmit(port, waiter, Bytes{0x15, 0x15});
    serial::lineSetup(port, 9600);
}

TEST(DeviceReopen, AVanishedDeviceIsOpenedAgainAtItsPathWithTheSameSettings) {
    testing_support::TempDir dir;
    const auto link = dir / "ttyUSB0";
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    std::filesystem::create_symlink(name, link);
    host::Waiter waiter;
    auto com1 = host::openCom1(link.string(), waiter);
    auto& port = com1->port();
    const auto state = [&] { return com1->status().state; };
    EXPECT_EQ(state(), host::LineState::Open);
    serial::lineSetup(port, 1200);

    // Unplugged at a menu, where nobody reads the line: the device is gone, and so is the path
    // for a while.
    ::close(master);
    std::filesystem::remove(link);
    ASSERT_TRUE(host_tests::idleUntil(
        waiter, [&] { return state() == host::LineState::Reconnecting; }, std::chrono::seconds(2)));
    const auto polls = host_tests::pollAwhile(port, waiter);
    EXPECT_FALSE(polls.sawData);
    EXPECT_LE(polls.blocks, host_tests::kMostQuietBlocks) << "a lost device must not spin";
    const auto lockFile =
        std::filesystem::path(host::TtyLine::kLockDirectory) / host::lockFileName(name);
    // Another process may by now hold a new device of the same number (tests run side by
    // side): the lock must not be this one's.
    long holder = 0;
    std::ifstream(lockFile) >> holder;
    EXPECT_NE(holder, static_cast<long>(::getpid()))
        << "the device's number may be given to another, which must not seem taken";
    host_tests::transmit(port, waiter, Bytes{0x15});

    // Plugged in again, as another device at the same path.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    std::filesystem::create_symlink(name, link);
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(host_tests::pollUntil(
        port, waiter, [&] { return state() == host::LineState::Open; }, std::chrono::seconds(3)));
    EXPECT_LT(std::chrono::steady_clock::now() - back, std::chrono::milliseconds(1500));
    termios t{};
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B1200) << "the rate set before the loss";
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    ASSERT_EQ(::write(master, "\x06", 1), 1);
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
    EXPECT_EQ(port.in(serial::kData), 0x06);
    host_tests::transmit(port, waiter, Bytes{0x15});
    EXPECT_EQ(host_tests::readFrom(master, 1), Bytes{0x15});
    com1.reset();
    ::close(master);
}

// A pseudo-terminal that another program may be given next, for a test that has lost one.
struct NextPty {
    int master = -1;
    std::string path;
    NextPty() {
        int slave = -1;
        char name[128];
        termios raw{};
        ::cfmakeraw(&raw);  // no echo, which would look like an answer
        if (::openpty(&master, &slave, name, &raw, nullptr) == 0) {
            ::close(slave);
            ::fcntl(master, F_SETFL, O_NONBLOCK);
            path = name;
        }
    }
    ~NextPty() { ::close(master); }
};

// Polls the port for a while longer than a reopen attempt takes, sending a byte now and then:
// whether anything came from the pseudo-terminal's master, or reached it.
bool anyTraffic(serial::IoPort& port, host::Waiter& waiter, int master) {
    const Bytes probe{0x15};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    bool seen = false;
    while (std::chrono::steady_clock::now() < end) {
        [[maybe_unused]] auto written = ::write(master, "x", 1);
        seen |= host_tests::dataArrives(port, waiter, std::chrono::milliseconds(200));
        host_tests::transmit(port, waiter, probe);
        // With nobody on the slave side a read fails (EIO); only bytes sent there are counted.
        std::uint8_t got[64];
        seen |= ::read(master, got, sizeof got) > 0;
    }
    return seen;
}

// A login, an ssh session or a test's new line gets the lost pseudo-terminal's number next:
// the station must not open that terminal, and says the line is lost.
TEST(DeviceReopen, ALostBarePseudoTerminalIsNeverOpenedAgain) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    host::Waiter waiter;
    auto com1 = host::openCom1(name, waiter);
    auto& port = com1->port();
    ::close(master);
    ASSERT_TRUE(host_tests::pollUntil(
        port, waiter, [&] { return com1->status().state == host::LineState::Lost; },
        std::chrono::seconds(2)));

    const NextPty next;
    ASSERT_FALSE(next.path.empty());
    EXPECT_FALSE(anyTraffic(port, waiter, next.master))
        << "the station took " << next.path << " (the lost one was " << name << ")";
    EXPECT_EQ(com1->status().state, host::LineState::Lost);
}

// A link that its maker (the line simulator, socat) removed and makes again is followed again;
// while the old link still stands, whoever has its number now is somebody else. The link that
// counts is the maker's, also behind a user's own link to it.
TEST(DeviceReopen, AStaleLinkIsNotFollowedUntilItsMakerMakesItAgain) {
    for (const bool behindOwnLink : {false, true}) {
        SCOPED_TRACE(behindOwnLink ? "behind a user's link" : "the maker's link given");
        testing_support::TempDir dir;
        const auto link = dir / "com";
        const auto own = dir / "mine";
        int master = -1, slave = -1;
        char name[128];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        std::filesystem::create_symlink(name, link);
        std::filesystem::create_symlink("com", own);
        host::Waiter waiter;
        auto com1 = host::openCom1((behindOwnLink ? own : link).string(), waiter);
        auto& port = com1->port();
        ::close(master);
        ASSERT_TRUE(host_tests::pollUntil(
            port, waiter, [&] { return com1->status().state == host::LineState::Reconnecting; },
            std::chrono::seconds(2)));

        const NextPty next;
        ASSERT_FALSE(next.path.empty());
        EXPECT_FALSE(anyTraffic(port, waiter, next.master))
            << "the station followed its old link to " << next.path;
        EXPECT_EQ(com1->status().state, host::LineState::Reconnecting);

        std::filesystem::remove(link);
        std::filesystem::create_symlink(next.path, link);
        ASSERT_TRUE(host_tests::pollUntil(
            port, waiter, [&] { return com1->status().state == host::LineState::Open; },
            std::chrono::seconds(3)));
        // What was sent to the new terminal meanwhile waited there: nobody read it.
        ASSERT_EQ(::write(next.master, "\x06", 1), 1);
        Bytes received;
        ASSERT_TRUE(host_tests::pollUntil(
            port, waiter,
            [&] {
                const auto more = host_tests::receiveAll(port);
                received.insert(received.end(), more.begin(), more.end());
                return !received.empty() && received.back() == 0x06;
            },
            std::chrono::seconds(2)));
        EXPECT_EQ(received.front(), 'x') << "the bytes written before it was made again";
    }
}

// The lock is named after the device opened, not after the link given.
TEST_F(DeviceFixture, TheLockIsTheDevicesEvenThroughALink) {
    testing_support::TempDir dir;
    const auto link = dir / "ttyLINK";
    std::filesystem::create_symlink(path, link);
    auto com1 = host::openCom1(link.string(), waiter);
    const auto number = std::filesystem::path(path).filename().string();
    const auto lockFile =
        std::filesystem::path(host::TtyLine::kLockDirectory) / ("LCK..pts_" + number);
    long holder = 0;
    std::ifstream(lockFile) >> holder;
    EXPECT_EQ(holder, static_cast<long>(::getpid())) << lockFile;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(host::TtyLine::kLockDirectory) /
                                         "LCK..ttyLINK"));
}

// Runs the line's upkeep until it is in the state wanted or the limit has passed.
bool keptUpUntil(host::TtyLine& line, host::LineState wanted, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        line.keepUp(std::chrono::steady_clock::now());
        if (line.state() == wanted) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(DeviceSerialFlags, LowLatencyIsOnForEachOpenAndTheFlagsFoundArePutBackAtClose) {
    constexpr int kOther = ASYNC_SKIP_TEST | ASYNC_SPD_HI;
    testing_support::TempDir dir;
    const auto link = dir / "ttyUSB0";
    int master = -1;
    const auto plugIn = [&] {
        int slave = -1;
        char name[128];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        std::filesystem::create_symlink(name, link);
    };
    plugIn();
    host_tests::DriverFlags driver;
    driver.flags = kOther;
    {
        host::TtyLine line(link.string(), std::make_unique<host_tests::FakeSerialFlags>(driver));
        EXPECT_EQ(driver.flags, kOther | ASYNC_LOW_LATENCY) << "on at open";
        EXPECT_EQ(line.lowLatency(), true) << "as the line tells it";
    }
    EXPECT_EQ(driver.flags, kOther) << "put back at close";
    for (const auto& [flags, settable, told] :
         {std::tuple{std::optional<int>{kOther}, false, std::optional<bool>{false}},
          std::tuple{std::optional<int>{}, true, std::optional<bool>{}}}) {
        // A driver that refuses the mode, and one without serial flags.
        host_tests::DriverFlags other{flags, settable, {}};
        host::TtyLine line(link.string(), std::make_unique<host_tests::FakeSerialFlags>(other));
        EXPECT_EQ(line.lowLatency(), told);
    }
    {
        host::TtyLine line(link.string(), std::make_unique<host_tests::FakeSerialFlags>(driver));
        // Unplugged: nothing is left to put back on a device that is gone.
        ::close(master);
        std::filesystem::remove(link);
        ASSERT_TRUE(keptUpUntil(line, host::LineState::Reconnecting, std::chrono::seconds(2)));
        // Plugged in again: the adapter comes back with its mode off.
        driver.flags = kOther;
        plugIn();
        ASSERT_TRUE(keptUpUntil(line, host::LineState::Open, std::chrono::seconds(3)));
        EXPECT_EQ(driver.flags, kOther | ASYNC_LOW_LATENCY) << "on again after the reopen";
    }
    EXPECT_EQ(driver.flags, kOther) << "put back at close after the reopen";
    ::close(master);
}

TEST_F(DeviceFixture, ASecondOpenNamesTheProcessThatHasTheDevice) {
    auto first = host::openCom1(path, waiter);
    try {
        host::openCom1(path, waiter);
        FAIL() << "the device was opened twice";
    } catch (const host::Com1Error& error) {
        EXPECT_NE(error.message.find(path), std::string::npos) << error.message;
        EXPECT_NE(error.message.find("process " + std::to_string(::getpid())), std::string::npos)
            << error.message;
    }
    first.reset();
    EXPECT_NO_THROW(host::openCom1(path, waiter)) << "the locks must go with the line";
}

TEST_F(DeviceFixture, AnotherProgramsFlockIsHonouredAndItsHolderNamed) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        const char done = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        [[maybe_unused]] auto written = ::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ASSERT_EQ(done, 'y');
    try {
        host::openCom1(path, waiter);
        ADD_FAILURE() << "opened a device another program has locked";
    } catch (const host::Com1Error& error) {
        EXPECT_EQ(error.message,
                  path + " is in use by process " + std::to_string(holder) + " (test_host_line)");
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(host::TtyLine::kLockDirectory) /
                                         host::lockFileName(path)))
        << "a refused open leaves no lock file behind";
}

TEST(OpenFailure, NamesTheDeviceAndTheReason) {
    testing_support::TempDir dir;
    dir.write("notatty", std::string("x"));
    host::Waiter waiter;
    const std::string missing = (dir / "ttyMISSING").string();
    const std::string plain = (dir / "notatty").string();
    for (const auto& [device, message] :
         {std::pair{missing, "cannot open " + missing + ": No such file or directory; "},
          std::pair{plain, plain + " is not a serial line: Inappropriate ioctl for device"},
          std::pair{std::string(), std::string("no serial line given")}}) {
        try {
            host::openCom1(device, waiter);
            ADD_FAILURE() << device << " opened";
        } catch (const host::Com1Error& error) {
            EXPECT_EQ(error.message.substr(0, message.size()), message);
        }
    }
}

}  // namespace
