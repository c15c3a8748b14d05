/*
 * Exercises the COM1 line over TCP in three forms: a plain client, an RFC 2217 client that also
 * passes on the bit rate, and a listener. A test plays the far end on a loopback socket and drives
 * the UART registers from the same thread, so it alternates between polling the port and looking
 * at the socket. The two fixtures connect while they are being built and hand over the accepted
 * socket as peer. Loss and return of a connection are followed through status().state, while bytes
 * are compared at both ends. The last tests open lines without a fixture, to check the listener
 * and the error messages.
 */
#include "host/line/tcp_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "host/line/com1.h"
#include "line_checks.h"
#include "serial/uart.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A listening socket on the loopback, on a port of the system's choosing.
class Listener {
  public:
    Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // Zeroing leaves the port at 0, which makes bind pick a free one, so tests running side by
        // side do not collide.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 1);
        // getsockname takes the buffer size in and writes the address length back, so it needs a
        // variable. It replaces the 0 in the address with the port that bind chose.
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor a second time.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string address(const std::string& scheme = "tcp:") const {
        return scheme + "127.0.0.1:" + std::to_string(port_);
    }
    // A connection, or -1 when none comes within the time.
    int accept(int withinMs = 2000) const {
        // Polling first puts a limit on the wait, since accept on this blocking socket could hang
        // the test. With 0 it only looks whether a connection is already queued.
        pollfd in{fd_, POLLIN, 0};
        return ::poll(&in, 1, withinMs) > 0 ? ::accept(fd_, nullptr, nullptr) : -1;
    }
    void close() {
        ::close(fd_);
        // Marks the descriptor as gone, so that the destructor does not close a number that may by
        // then belong to another socket.
        fd_ = -1;
    }

  private:
    int fd_;
    int port_ = 0;
};

// The order of the members is the order of the calls: the server must listen before openCom1
// dials, and accept comes last. One thread is enough because the kernel completes a connection
// into the listen queue before anybody accepts it. Destruction runs backwards, so com1 goes before
// the waiter it was given.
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
    serial::lineSetup(port, 1200);
    // The divisor is 115200 / rate: 115200 / 1200 = 96, which fits in the low byte.
    EXPECT_EQ(serial::takeSnapshot(port).divisorLow, 96);

    const Bytes nak{0x15};
    ASSERT_EQ(::send(peer, nak.data(), nak.size(), 0), 1);
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
    EXPECT_EQ(port.in(serial::kData), 0x15);

    Bytes frame(133, 0xA5);
    host_tests::transmit(port, waiter, frame);
    EXPECT_EQ(host_tests::readFrom(peer, frame.size()), frame);
}

TEST_F(TcpFixture, APeerThatWentAwayLeavesASilentLine) {
    ::close(peer);
    peer = -1;
    auto& port = com1->port();
    // Writing to a closed connection must neither raise SIGPIPE nor throw.
    host_tests::transmit(port, waiter, Bytes{0x15});
    // The first write after the far end has closed can still succeed; the reset it provokes is
    // what makes a later one fail. One byte alone might therefore miss the case.
    host_tests::transmit(port, waiter, Bytes{0x15});
    const auto polls = host_tests::pollAwhile(port, waiter);
    EXPECT_FALSE(polls.sawData);
    // The upper limit catches a line that spins on the dead connection instead of waiting.
    EXPECT_LE(polls.blocks, host_tests::kMostQuietBlocks);
}

using host::LineState;

// Looks for part as one unbroken run, wherever it stands, because the client may send other
// commands before and after it.
bool contains(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

std::size_t sendTo(int fd, const Bytes& bytes) {
    // A failed send gives -1, which the cast turns into the largest size_t, so it cannot pass for
    // the byte count a test expects.
    return static_cast<std::size_t>(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

TEST_F(TcpFixture, ADroppedConnectionIsDialledAgainAboutOnceASecond) {
    auto& port = com1->port();
    EXPECT_EQ(com1->status().state, LineState::Open);
    ::close(peer);
    peer = -1;
    // The first dial comes at once; with nobody answering for a while, one a second.
    server.close();
    // With the listener closed the dials are refused, so the state is still Reconnecting when it
    // is checked again after the quiet spell.
    ASSERT_TRUE(host_tests::pollUntil(
        port, waiter, [&] { return com1->status().state == LineState::Reconnecting; },
        std::chrono::seconds(2)));
    const auto polls = host_tests::pollAwhile(port, waiter);
    EXPECT_FALSE(polls.sawData);
    EXPECT_LE(polls.blocks, host_tests::kMostQuietBlocks);
    EXPECT_EQ(com1->status().state, LineState::Reconnecting);
}

TEST_F(TcpFixture, AServerThatHangsUpOnEveryCallIsCalledAboutOnceASecond) {
    ASSERT_GE(peer, 0);
    auto& port = com1->port();
    ::close(peer);
    peer = -1;
    int calls = 0;
    // In 2.5 seconds calls are due at about 0, 1 and 2 seconds, which makes three. The limits of 2
    // and 4 leave one either way for a slow or unevenly timed machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < end) {
        host_tests::pollAwhile(port, waiter, std::chrono::milliseconds(20));
        // Does not wait for a call, so the loop goes straight back to polling the port.
        if (const int call = server.accept(0); call >= 0) {
            ++calls;
            ::close(call);
        }
    }
    // The first call at once, then one a second.
    EXPECT_GE(calls, 2);
    EXPECT_LE(calls, 4);
}

TEST_F(TcpFixture, TheLineComesBackWhenTheServerTakesTheCallAgain) {
    auto& port = com1->port();
    ::close(peer);
    // Seen at a menu too, where nobody reads the line.
    ASSERT_TRUE(host_tests::idleUntil(
        waiter, [&] { return com1->status().state == LineState::Reconnecting; },
        std::chrono::seconds(2)));
    host_tests::transmit(port, waiter, Bytes{0x01});  // lost with the line
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host_tests::pollUntil(
        port, waiter, [&] { return com1->status().state == LineState::Open; },
        std::chrono::seconds(3)));
    // Dials are about a second apart, so the next one must fall within 1.5 seconds of the loss
    // being seen.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    peer = server.accept();
    ASSERT_GE(peer, 0);
    const Bytes reply{0x06, 0x15};
    host_tests::transmit(port, waiter, reply);
    // Also shows that the 01h written during the loss was dropped: had it been kept, it would
    // arrive ahead of the reply.
    EXPECT_EQ(host_tests::readFrom(peer, reply.size()), reply);
    ASSERT_EQ(sendTo(peer, reply), reply.size());
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
    EXPECT_EQ(host_tests::receiveAll(port), reply);
}

// Telnet command bytes and the number of the RFC 2217 option. IAC introduces a command, which is
// why a data byte of FFh has to be sent twice.
constexpr std::uint8_t IAC = 0xFF, SB = 250, SE = 240, WILL = 251, DO = 253, DONT = 254, CPO = 44;
// The client's opening: it offers options 0, 3 and 44 for its own side and asks the server for 0
// and 3.
const Bytes kStart{IAC, WILL, 0, IAC, WILL, 3, IAC, WILL, CPO, IAC, DO, 0, IAC, DO, 3};
// The rate part of the set-up for 1200 and for 9600 bit/s.
const Bytes kRate1200{IAC, SB, CPO, 1, 0, 0, 0x04, 0xB0, IAC, SE};
// The rate is a four-byte number, high byte first: 2580h is 9600, and 04B0h above is 1200.
const Bytes kRate9600{IAC, SB, CPO, 1, 0, 0, 0x25, 0x80, IAC, SE};

struct Rfc2217Fixture : ::testing::Test {
    Listener server;
    host::Waiter waiter;
    std::unique_ptr<host::Com1> com1 = host::openCom1(server.address("rfc2217://"), waiter);
    int peer = server.accept();

    void TearDown() override {
        if (peer >= 0) {
            ::close(peer);
        }
    }
    // What the client sends while the program waits for a while: its answers go out as it
    // reads what came.
    Bytes fromClient() {
        Bytes bytes;
        // Each round lets the client act for 10 ms and then empties the socket until it has been
        // quiet for 10 ms. The alternation is needed because an answer may depend on the client
        // first reading what the test sent. What is returned is used up, so the next call sees
        // only newer bytes.
        for (int round = 0; round < 10; ++round) {
            host_tests::pollAwhile(com1->port(), waiter, std::chrono::milliseconds(10));
            pollfd in{peer, POLLIN, 0};
            while (::poll(&in, 1, 10) > 0) {
                std::uint8_t buffer[512];
                const ssize_t n = ::read(peer, buffer, sizeof buffer);
                // At the end of the stream poll keeps reporting the socket readable, so without
                // this return the inner loop would not end.
                if (n <= 0) {
                    return bytes;
                }
                bytes.insert(bytes.end(), buffer, buffer + n);
            }
        }
        return bytes;
    }
};

TEST_F(Rfc2217Fixture, TheLineSetUpReachesTheServerAgainOnEveryConnection) {
    ASSERT_GE(peer, 0);
    EXPECT_EQ(com1->description(), "COM1: " + server.address("rfc2217://"));
    EXPECT_EQ(host_tests::readFrom(peer, kStart.size()), kStart);
    auto& port = com1->port();
    // Accepts the client's offer of the option; the rate is expected after this.
    ASSERT_EQ(sendTo(peer, {IAC, DO, CPO}), 3u);
    EXPECT_TRUE(contains(fromClient(), kRate9600)) << "the registers' rate, before any set-up";
    serial::lineSetup(port, 1200);
    EXPECT_TRUE(contains(fromClient(), kRate1200));
    // The server's answer carries the client's command number plus 100, so 1 becomes 101, followed
    // by the rate in force. The line must take it as a command and stay Open.
    ASSERT_EQ(sendTo(peer, {IAC, SB, CPO, 101, 0, 0, 0x04, 0xB0, IAC, SE}), 10u);
    host_tests::pollAwhile(port, waiter, std::chrono::milliseconds(10));
    EXPECT_EQ(com1->status().state, LineState::Open);

    ::close(peer);
    ASSERT_TRUE(host_tests::pollUntil(
        port, waiter, [&] { return com1->status().state == LineState::Reconnecting; },
        std::chrono::seconds(2)));
    ASSERT_TRUE(host_tests::pollUntil(
        port, waiter, [&] { return com1->status().state == LineState::Open; },
        std::chrono::seconds(3)));
    peer = server.accept();
    ASSERT_GE(peer, 0);
    // Telnet options belong to one connection, so the new one has to negotiate from the start.
    EXPECT_EQ(host_tests::readFrom(peer, kStart.size()), kStart);
    ASSERT_EQ(sendTo(peer, {IAC, DO, CPO}), 3u);
    EXPECT_TRUE(contains(fromClient(), kRate1200)) << "the machine's rate, set again";
}

// A remote port may be a pseudo-terminal that keeps no rate; vouched for, it keeps the rate,
// but the network between may still bunch or hold a frame's bytes.
TEST(Rfc2217Timing, ARemotePortKeepsTheRateOnlyWhenTheUserSaysSoAndNeverBackToBack) {
    Listener server;
    host::Waiter waiter;
    // Nobody accepts here: a connection in the listen queue is enough for openCom1 to return. The
    // temporary line closes at the end of the statement.
    EXPECT_EQ(host::openCom1(server.address("rfc2217://"), waiter)->port().timing(),
              serial::LineTiming::Unknown);
    EXPECT_EQ(host::openCom1(server.address("rfc2217://"), waiter, {}, host::StdioRate::AsFound,
                             host::LinePacing::Vouched)
                  ->port()
                  .timing(),
              serial::LineTiming::RateKept);
}

TEST_F(Rfc2217Fixture, AServerThatRefusesTheOptionStillCarriesEveryByte) {
    ASSERT_GE(peer, 0);
    EXPECT_EQ(host_tests::readFrom(peer, kStart.size()), kStart);
    auto& port = com1->port();
    // Seven bytes go out but three are data: the refusal is taken out, and the doubled FFh counts
    // as one byte.
    ASSERT_EQ(sendTo(peer, {IAC, DONT, CPO, 0x41, IAC, IAC, 0x42}), 7u);
    ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
    // Gives the bytes behind the first one time to come in before they are read.
    host_tests::pollAwhile(port, waiter, std::chrono::milliseconds(10));
    EXPECT_EQ(host_tests::receiveAll(port), (Bytes{0x41, 0xFF, 0x42}));
    EXPECT_EQ(com1->status().state, LineState::SpeedRefused);
    // Has to be emptied here, since the comparison below is exact and would otherwise find that
    // answer in front of the data.
    fromClient();  // the WONT that answers the refusal
    serial::lineSetup(port, 1200);
    host_tests::transmit(port, waiter, Bytes{0xFF, 0x01});
    EXPECT_EQ(fromClient(), (Bytes{0xFF, 0xFF, 0x01})) << "no set-up, FFh doubled";
}

TEST_F(Rfc2217Fixture, AServerThatNeverAnswersTheOptionCountsAsRefused) {
    ASSERT_GE(peer, 0);
    auto& port = com1->port();
    // From here the test sends nothing as the server, so only the line's own time limit can change
    // the state.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host_tests::pollUntil(
        port, waiter, [&] { return com1->status().state == LineState::SpeedRefused; },
        host::TcpLine::kOptionAnswer + std::chrono::seconds(2)));
    // The connection was made a moment before the fixture's accept.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              host::TcpLine::kOptionAnswer - std::chrono::milliseconds(500));
}

// The top of the range is a port like any other: a line there may fail to connect or to
// listen, but never for its number.
TEST(TcpOpen, TheHighestPortIsTaken) {
    host::Waiter waiter;
    for (const std::string line :
         {"tcp:127.0.0.1:65535", "rfc2217://127.0.0.1:65535", "tcp-listen:127.0.0.1:65535"}) {
        try {
            host::openCom1(line, waiter);
        } catch (const host::Com1Error& error) {
            EXPECT_EQ(error.message.find("the port must be"), std::string::npos) << error.message;
        }
    }
}

TEST(TcpListen, WaitsForOneConnectionAtATimeAndTakesTheNextWhenItCloses) {
    host::Waiter waiter;
    // Port 0 lets the system choose, and the description then shows the port actually taken, from
    // which the test reads it back.
    auto com1 = host::openCom1("tcp-listen:0", waiter);
    const std::string prefix = "COM1: tcp-listen:127.0.0.1:";
    ASSERT_EQ(com1->description().substr(0, prefix.size()), prefix);
    const int portNumber = std::stoi(com1->description().substr(prefix.size()));
    auto& port = com1->port();
    // A listener without a caller is Down, not Reconnecting, as it has nobody to dial.
    EXPECT_EQ(com1->status().state, LineState::Down);
    for (int round = 0; round < 2; ++round) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(portNumber));
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_TRUE(host_tests::pollUntil(
            port, waiter, [&] { return com1->status().state == LineState::Open; },
            std::chrono::seconds(2)));
        // The round number is part of the data, so bytes left over from the first connection would
        // show up in the second.
        const Bytes bytes{0x15, static_cast<std::uint8_t>(round)};
        ASSERT_EQ(sendTo(client, bytes), bytes.size());
        ASSERT_TRUE(host_tests::dataArrives(port, waiter, std::chrono::seconds(2)));
        host_tests::pollAwhile(port, waiter, std::chrono::milliseconds(10));
        EXPECT_EQ(host_tests::receiveAll(port), bytes);
        host_tests::transmit(port, waiter, bytes);
        EXPECT_EQ(host_tests::readFrom(client, bytes.size()), bytes);
        ::close(client);
        // The next round must not begin before this: its wait for Open could otherwise be met by
        // the connection just closed.
        ASSERT_TRUE(host_tests::pollUntil(
            port, waiter, [&] { return com1->status().state == LineState::Down; },
            std::chrono::seconds(2)));
    }
}

TEST(TcpOpen, FailuresNameTheLine) {
    // Borrows a free port from the system and gives it up again, so that a dial to it is refused.
    Listener closed;
    const std::string address = closed.address();
    closed.close();
    host::Waiter waiter;
    // Cut to 16 bits, 99999 would become 34463, 70000 would become 4464 and 65536 would become 0.
    // Port 0 is an error for a dialled line but allowed for a listener. A line that ends in a
    // colon shows two in its message, its own and the one before the explanation.
    for (const auto& [line, message] :
         {std::pair{address, "cannot connect to " + address + ": Connection refused"},
          std::pair{std::string("tcp:nohost"),
                    std::string("tcp:nohost: give the line as tcp:HOST:PORT")},
          std::pair{std::string("tcp:127.0.0.1:"),
                    std::string("tcp:127.0.0.1:: give the line as tcp:HOST:PORT")},
          std::pair{std::string("rfc2217://127.0.0.1"),
                    std::string("rfc2217://127.0.0.1: give the line as rfc2217://HOST:PORT")},
          std::pair{std::string("tcp-listen:"),
                    std::string("tcp-listen:: give the line as tcp-listen:[HOST:]PORT")},
          std::pair{std::string("tcp-listen:127.0.0.1:port"),
                    std::string("tcp-listen:127.0.0.1:port: give the line as "
                                "tcp-listen:[HOST:]PORT")},
          // Beyond 16 bits a port number must not wrap round to another port.
          std::pair{std::string("tcp:127.0.0.1:99999"),
                    std::string("tcp:127.0.0.1:99999: the port must be 1 to 65535")},
          std::pair{std::string("tcp:127.0.0.1:0"),
                    std::string("tcp:127.0.0.1:0: the port must be 1 to 65535")},
          std::pair{std::string("rfc2217://127.0.0.1:65536"),
                    std::string("rfc2217://127.0.0.1:65536: the port must be 1 to 65535")},
          std::pair{std::string("tcp-listen:99999"),
                    std::string("tcp-listen:99999: the port must be 0 to 65535")},
          std::pair{std::string("tcp-listen:127.0.0.1:000000000000070000"),
                    std::string("tcp-listen:127.0.0.1:000000000000070000: the port must be 0 "
                                "to 65535")}}) {
        try {
            host::openCom1(line, waiter);
            // Records the failure without leaving the loop, so the remaining lines are still
            // tried.
            ADD_FAILURE() << line << " connected";
        } catch (const host::Com1Error& error) {
            EXPECT_EQ(error.message, message);
        }
    }
}

}  // namespace
