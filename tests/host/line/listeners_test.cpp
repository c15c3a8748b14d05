#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/line/com1.h"
#include "host/line/tcp_line.h"
#include "line_checks.h"
#include "posix/unix_sockets.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using host::LineState;

// A client's connection, closed at the end; -1 when the call was not taken within 2 s.
struct Client {
    int fd = -1;
    explicit Client(int made) : fd(made) {}
    ~Client() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void send(const Bytes& bytes) const {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // True once the other end has closed the connection (within a second).
    bool closedByLine() const {
        pollfd in{fd, POLLIN, 0};
        std::uint8_t byte = 0;
        return ::poll(&in, 1, 1000) > 0 && ::read(fd, &byte, 1) == 0;
    }
    // True when nothing comes within the time, and the connection is still up.
    bool quiet(int ms = 300) const {
        pollfd in{fd, POLLIN, 0};
        return ::poll(&in, 1, ms) == 0;
    }
};

// Connects without blocking for more than two seconds: a call the listener's queue does not
// take must fail the test, not hang it.
int dialWithin(int fd, const sockaddr* address, socklen_t length) {
    if (::connect(fd, address, length) != 0 && errno != EINPROGRESS && errno != EAGAIN) {
        ::close(fd);
        return -1;
    }
    pollfd out{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&out, 1, 2000) <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
        error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int dialTcp(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return dialWithin(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0),
                      reinterpret_cast<sockaddr*>(&address), sizeof address);
}

int dialUnix(const std::string& path) {
    const sockaddr_un address = *posix::unixAddress(path);
    return dialWithin(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0),
                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

struct ListenerCase {
    std::string name;
    bool unixSocket;
};
void PrintTo(const ListenerCase& c, std::ostream* out) {
    *out << c.name;
}

struct ListenerFixture : ::testing::TestWithParam<ListenerCase> {
    testing_support::TempDir dir;
    host::Waiter waiter;
    std::unique_ptr<host::Com1> com1;
    std::function<int()> dial;

    void SetUp() override {
        if (GetParam().unixSocket) {
            const std::string path = (dir / "line").string();
            com1 = host::openCom1("unix:" + path, waiter);
            dial = [path] { return dialUnix(path); };
        } else {
            com1 = host::openCom1("tcp-listen:0", waiter);
            const std::string description = com1->description();
            const int port = std::stoi(description.substr(description.rfind(':') + 1));
            dial = [port] { return dialTcp(port); };
        }
    }
    bool becomes(LineState state) {
        return host_tests::pollUntil(
            com1->port(), waiter, [&] { return com1->status().state == state; },
            std::chrono::seconds(2));
    }
};

// Connections that say nothing never keep the partner out: each is pushed out by the next,
// and the partner who speaks keeps the line while newer calls wait their turn.
TEST_P(ListenerFixture, SilentConnectionsGiveWayToThePartner) {
    auto& port = com1->port();
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<Client>(dial()));
        ASSERT_GE(silent.back()->fd, 0) << "silent call " << i << " was not taken";
    }
    ASSERT_TRUE(becomes(LineState::Open));
    host_tests::pollAwhile(port, waiter, std::chrono::milliseconds(300));

    const Client partner(dial());
    ASSERT_GE(partner.fd, 0) << "the partner's call was not taken";
    const Bytes nak{0x15};
    partner.send(nak);
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
    host_tests::pollAwhile(port, waiter, std::chrono::milliseconds(10));
    EXPECT_EQ(host_tests::receiveAll(port), nak);
    for (const auto& client : silent) {
        EXPECT_TRUE(client->closedByLine());
    }

    // Once it has spoken, a newer call does not take its place.
    const Client newcomer(dial());
    ASSERT_GE(newcomer.fd, 0);
    host_tests::pollAwhile(port, waiter, 3 * host::TcpLine::kNewerLook);
    const Bytes reply{0x01, 0x01, 0xFE};
    host_tests::transmit(port, waiter, reply);
    EXPECT_EQ(host_tests::readFrom(partner.fd, reply.size()), reply);
    EXPECT_TRUE(newcomer.quiet());

    // When the partner goes, the call that waited is taken.
    ::shutdown(partner.fd, SHUT_RDWR);
    host_tests::pollAwhile(port, waiter, std::chrono::milliseconds(300));
    EXPECT_EQ(com1->status().state, LineState::Open);
    host_tests::transmit(port, waiter, reply);
    EXPECT_EQ(host_tests::readFrom(newcomer.fd, reply.size()), reply);
}

// At a menu nobody reads the line: bytes the partner sent and that wait there count as its
// word all the same.
TEST_P(ListenerFixture, APartnerWhoseBytesWaitUnreadKeepsTheLine) {
    auto& port = com1->port();
    const Client partner(dial());
    ASSERT_GE(partner.fd, 0);
    ASSERT_TRUE(becomes(LineState::Open));
    const Bytes nak{0x15};
    partner.send(nak);
    const auto idle = [&] {
        host_tests::idleUntil(
            waiter, [] { return false; }, 3 * host::TcpLine::kNewerLook);
    };
    idle();
    const Client newcomer(dial());
    ASSERT_GE(newcomer.fd, 0);
    idle();
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(1)));
    host_tests::pollAwhile(port, waiter, std::chrono::milliseconds(10));
    EXPECT_EQ(host_tests::receiveAll(port), nak);
    EXPECT_TRUE(newcomer.quiet());
    EXPECT_FALSE(partner.closedByLine());
}

INSTANTIATE_TEST_SUITE_P(Listeners, ListenerFixture,
                         ::testing::Values(ListenerCase{"tcp", false}, ListenerCase{"unix", true}),
                         testing_support::CaseName());

unsigned modeOf(const std::filesystem::path& path) {
    struct stat file {};
    EXPECT_EQ(::lstat(path.c_str(), &file), 0) << path;
    return file.st_mode & 07777;
}

// Only this user may connect, or its group when given; the socket goes at the end.
TEST(UnixListen, TheSocketIsThisUsersOrItsGroupsAndGoesAtTheEnd) {
    testing_support::TempDir dir;
    const std::string path = (dir / "line").string();
    host::Waiter waiter;
    {
        const auto com1 = host::openCom1("unix:" + path, waiter);
        EXPECT_EQ(com1->description(), "COM1: unix:" + path);
        EXPECT_EQ(com1->status().state, LineState::Down);
        EXPECT_EQ(modeOf(path), 0600u);
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "the socket was left behind";

    const group* own = ::getgrgid(::getegid());
    ASSERT_NE(own, nullptr);
    const std::string groupName = own->gr_name;
    {
        const auto com1 = host::openCom1("unix:" + path + ",group=" + groupName, waiter);
        EXPECT_EQ(com1->description(), "COM1: unix:" + path);
        EXPECT_EQ(modeOf(path), 0660u);
        struct stat file {};
        ASSERT_EQ(::lstat(path.c_str(), &file), 0);
        EXPECT_EQ(file.st_gid, ::getegid());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A stale socket of this user's is replaced; nothing else at the path is touched.
TEST(UnixListen, OnlyAStaleSocketOfThisUsersIsReplaced) {
    testing_support::TempDir dir;
    host::Waiter waiter;
    const std::string stale = (dir / "stale").string();
    {
        // Bound and closed without being removed, as by a program that was killed.
        const posix::UniqueFd old = posix::listenOnUnix(*posix::unixAddress(stale), 0600, 1);
        ASSERT_TRUE(old);
    }
    ASSERT_TRUE(std::filesystem::is_socket(stale));
    EXPECT_NO_THROW(host::openCom1("unix:" + stale, waiter));

    dir.write("plain", std::string("kept\n"));
    const std::string live = (dir / "live").string();
    const posix::UniqueFd other = posix::listenOnUnix(*posix::unixAddress(live), 0600, 1);
    ASSERT_TRUE(other);
    std::filesystem::create_symlink(dir / "plain", dir / "link");
    const std::string tooLong = "/" + std::string(120, 'x');
    struct Case {
        std::string address;
        std::string message;
    };
    std::vector<Case> cases{
        {"unix:" + (dir / "plain").string(),
         "cannot listen on unix:" + (dir / "plain").string() +
             ": something that is not a socket is there, not replaced"},
        {"unix:" + (dir / "link").string(),
         "cannot listen on unix:" + (dir / "link").string() +
             ": something that is not a socket is there, not replaced"},
        {"unix:" + live, "unix:" + live + " is in use by another program"},
        {"unix:" + (dir / "missing" / "line").string(),
         "cannot listen on unix:" + (dir / "missing" / "line").string() +
             ": No such file or directory"},
        {"unix:", "unix:: give the line as unix:PATH[,group=NAME]"},
        {"unix:" + tooLong, "unix:" + tooLong + ": the path is longer than a socket's 107 bytes"},
        {"unix:/tmp/x,group=no-such-group",
         "unix:/tmp/x,group=no-such-group: there is no group "
         "'no-such-group'"},
    };
    if (::geteuid() == 0) {
        const std::string theirs = (dir / "theirs").string();
        {
            const posix::UniqueFd old = posix::listenOnUnix(*posix::unixAddress(theirs), 0600, 1);
            ASSERT_TRUE(old);
        }
        ASSERT_EQ(::lchown(theirs.c_str(), 65534, 65534), 0);
        cases.push_back(
            {"unix:" + theirs, "cannot listen on unix:" + theirs +
                                   ": a socket of another user is there, not replaced"});
    }
    for (const Case& c : cases) {
        try {
            host::openCom1(c.address, waiter);
            ADD_FAILURE() << c.address << " was listened on";
        } catch (const host::Com1Error& error) {
            EXPECT_EQ(error.message, c.message);
        }
    }
    EXPECT_EQ(dir.read("plain").size(), 5u);
    EXPECT_TRUE(std::filesystem::is_socket(live)) << "a live socket was removed";
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
}

// What stands at the path at the end is removed only when it is still the socket made.
TEST(UnixListen, ASocketReplacedMeanwhileIsLeftAlone) {
    testing_support::TempDir dir;
    const std::string path = (dir / "line").string();
    host::Waiter waiter;
    {
        const auto com1 = host::openCom1("unix:" + path, waiter);
        std::filesystem::remove(path);
        dir.write("line", std::string("another's\n"));
    }
    EXPECT_EQ(dir.read("line").size(), 10u);
}

}  // namespace
