/*
 * Drives a COM1 port over a real TCP connection on the loopback. The fixture listens, lets
 * host::openCom1 connect, and accepts the other end as a plain descriptor, so a test plays the
 * distant partner with socket calls while it works the port through its registers. A separate test
 * compares the error texts of lines that cannot be opened.
 */
#include "host/tcp_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/com1.h"
#include "line_checks.h"
#include "serial/uart.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A listening socket on the loopback, on a port of the system's choosing.
class Listener {
  public:
    // The zeroed address leaves the port at 0, so bind picks a free one; getsockname then tells
    // which, for address() to name.
    Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 1);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
    int accept() const { return ::accept(fd_, nullptr, nullptr); }
    void close() {
        ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    int port_ = 0;
};

// Members initialise in this order: the listener must exist before openCom1 connects. The
// connection completes in the listen queue, so accept() can follow on the same thread.
struct TcpFixture : ::testing::Test {
    Listener server;
    host::Waiter waiter;
    std::unique_ptr<host::Com1> com1 = host::openCom1(server.address(), waiter);
    int peer = server.accept();

    void TearDown() override {
        if (peer >= 0) {
            ::close(peer);
        }
    }
};

TEST_F(TcpFixture, BytesTravelBothWaysAndSettingsStayInTheRegisters) {
    ASSERT_GE(peer, 0);
    EXPECT_EQ(com1->description(), "COM1: " + server.address());
    auto& port = com1->port();
    serial::lineSetup(port, 7);
    EXPECT_EQ(serial::takeSnapshot(port).divisorLow, 96);

    const Bytes nak{0x15};
    ASSERT_EQ(::send(peer, nak.data(), nak.size(), 0), 1);
    ASSERT_TRUE(host_tests::dataArrives(port, std::chrono::seconds(2)));
    EXPECT_EQ(port.in(serial::kData), 0x15);

    Bytes frame(133, 0xA5);
    host_tests::transmit(port, frame);
    EXPECT_EQ(host_tests::readFrom(peer, frame.size()), frame);
}

TEST_F(TcpFixture, APeerThatWentAwayLeavesASilentLine) {
    ::close(peer);
    // Keeps TearDown from closing a descriptor number that may be in use again.
    peer = -1;
    auto& port = com1->port();
    // Writing to a closed connection must neither raise SIGPIPE nor throw.
    host_tests::transmit(port, Bytes{0x15});
    // The kernel may still take the first write and learn of the closed end only from the reset
    // that follows, so a second one is needed to meet the error.
    host_tests::transmit(port, Bytes{0x15});
    // A silent line has to block now and then instead of spinning: ten times kSpinPolls polls must
    // last at least nine times kMaxBlock.
    const auto polls = host_tests::pollSilently(port, 10 * host::Waiter::kSpinPolls);
    EXPECT_FALSE(polls.sawData);
    EXPECT_GE(polls.elapsed, 9 * host::Waiter::kMaxBlock);
}

TEST(TcpOpen, FailuresNameTheLine) {
    Listener closed;
    const std::string address = closed.address();
    closed.close();
    host::Waiter waiter;
    // The doubled colon in the last message is the line's own final colon followed by the
    // separator.
    for (const auto& [line, message] :
         {std::pair{address, "cannot connect to " + address + ": Connection refused"},
          std::pair{std::string("tcp:nohost"),
                    std::string("tcp:nohost: give the line as tcp:HOST:PORT")},
          std::pair{std::string("tcp:127.0.0.1:"),
                    std::string("tcp:127.0.0.1:: give the line as tcp:HOST:PORT")}}) {
        try {
            host::openCom1(line, waiter);
            ADD_FAILURE() << line << " connected";
        } catch (const host::Com1Error& error) {
            EXPECT_EQ(error.message, message);
        }
    }
}

}  // namespace
