/*
 * Checks a line that works on descriptors it is handed instead of opening a device. While a
 * StdioLine lives, the terminal is raw and non-blocking; its destructor puts the settings and
 * flags back, so the tests keep it in an inner block and compare afterwards. The fixture records
 * the state to compare with, and the test plays the partner at the master side. Pipes cover input
 * that is no terminal and the end of input.
 */
#include "host/line/stdio_line.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "line_checks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using host::StdioLine;
using host_tests::sameTermios;

// The port a terminal program hands over: the slave side of a pseudo-terminal, cooked at
// 2400 bps with 2 stop bits, as standard input and output; the test is the partner at the
// master side.
struct HandedOverPort : ::testing::Test {
    int master = -1;
    int slave = -1;
    termios found{};
    int foundFlags = 0;

    void SetUp() override {
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios t{};
        ASSERT_EQ(::tcgetattr(slave, &t), 0);
        t.c_cflag |= CSTOPB;
        cfsetspeed(&t, B2400);
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &t), 0);
        // Read back from the terminal instead of copied from t, because tcsetattr may report
        // success when it made only some of the changes.
        found = settings();
        foundFlags = ::fcntl(slave, F_GETFL);
    }
    void TearDown() override {
        ::close(master);
        ::close(slave);
    }
    termios settings() const {
        termios t{};
        ::tcgetattr(slave, &t);
        return t;
    }
};

TEST_F(HandedOverPort, RawWhileOpenAndAsFoundAfterwards) {
    {
        StdioLine line(slave, slave, StdioLine::Rate::AsFound);
        const termios t = settings();
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | ICRNL | PARMRK), 0u);
        EXPECT_NE(::fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_EQ(line.initialFormat().bitRate, 2400u);
        EXPECT_TRUE(line.initialFormat().twoStopBits);
    }
    EXPECT_TRUE(sameTermios(settings(), found));
    EXPECT_EQ(::fcntl(slave, F_GETFL), foundFlags);
}

TEST_F(HandedOverPort, TheRateSetReachesThePortOnlyWhenAskedFor) {
    struct Case {
        StdioLine::Rate rate;
        speed_t expected;
    };
    for (const auto& [rate, expected] :
         {Case{StdioLine::Rate::AsFound, B2400}, Case{StdioLine::Rate::AsSet, B9600}}) {
        // The line lives for one round only, so the second case starts again from the restored
        // 2400 bps. Asked for 9600, AsFound must stay at 2400 and AsSet must change.
        StdioLine line(slave, slave, rate);
        line.setFormat(host::LineFormat{.bitRate = 9600});
        const termios t = settings();
        EXPECT_EQ(cfgetospeed(&t), expected);
        EXPECT_EQ(cfgetispeed(&t), expected);
        EXPECT_EQ(t.c_cflag & CSTOPB, 0u) << "the format set reaches the port either way";
    }
    EXPECT_TRUE(sameTermios(settings(), found));
}

TEST_F(HandedOverPort, BytesTravelBothWaysUntranslated) {
    StdioLine line(slave, slave, StdioLine::Rate::AsFound);
    // Bytes that a cooked terminal may act on: 0Dh can turn into 0Ah, 03h can interrupt, 11h can
    // be taken as flow control and FFh can be doubled by marking.
    const Bytes in{0x0D, 0x0A, 0x03, 0xFF, 0x11};
    ASSERT_EQ(::write(master, in.data(), in.size()), static_cast<ssize_t>(in.size()));
    host::RxQueue got;
    // Gives the bytes up to 200 tries 5 ms apart, about a second, since they need not come in one
    // piece.
    for (int tries = 0; got.size() < in.size() && tries < 200; ++tries) {
        line.receive(got);
        ::usleep(5'000);
    }
    Bytes values;
    for (const auto& byte : got) {
        values.push_back(byte.value);
    }
    EXPECT_EQ(values, in);
    // With output processing 0Ah could go out as 0Dh 0Ah; 13h is the other flow control byte.
    const Bytes out{0x0A, 0x0D, 0x13, 0xFF};
    line.send(out);
    EXPECT_EQ(host_tests::readFrom(master, out.size()), out);
}

TEST(StdioLinePipes, InputFromAPipeAndAClosedInputIsALineLostForGood) {
    int pipeIn[2];
    int pipeOut[2];
    ASSERT_EQ(::pipe(pipeIn), 0);
    ASSERT_EQ(::pipe(pipeOut), 0);
    const int inFlags = ::fcntl(pipeIn[0], F_GETFL);
    {
        StdioLine line(pipeIn[0], pipeOut[1], StdioLine::Rate::AsFound);
        line.setFormat(host::LineFormat{});  // no tty: nothing to set, nothing to fail
        EXPECT_EQ(line.inputFd(), pipeIn[0]);
        const std::uint8_t byte = 0x15;
        ASSERT_EQ(::write(pipeIn[1], &byte, 1), 1);
        host::RxQueue got;
        line.receive(got);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got.front().value, 0x15);
        line.send(Bytes{0x06});
        EXPECT_EQ(host_tests::readFrom(pipeOut[0], 1), Bytes{0x06});
        ::close(pipeIn[1]);
        // The pipe's only write end is closed, so this read meets the end of input. From then on
        // there is no descriptor to wait on.
        line.receive(got);
        EXPECT_EQ(line.inputFd(), -1);
        EXPECT_EQ(line.state(), host::LineState::Lost);
    }
    // An answer here also shows that the line did not close the descriptor it was handed.
    EXPECT_EQ(::fcntl(pipeIn[0], F_GETFL), inFlags);
    // pipeIn[1] is left out because it was closed above.
    for (const int fd : {pipeIn[0], pipeOut[0], pipeOut[1]}) {
        ::close(fd);
    }
}

}  // namespace
