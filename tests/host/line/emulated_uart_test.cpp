/*
 * Tests a UART that exists only as registers over a host line. Writes to the divisor and control
 * registers become settings of the line, bytes sent are collected and leave in bulk, and status
 * reads decide when the line is read and when the waiter blocks. A status read soon after a byte
 * was sent or taken counts as a sender's look at the transmitter and leaves the line alone;
 * repeated empty reads count as waiting. RecordingLine logs these effects, while a fake clock and
 * the waiter's hooks make the timing countable.
 */
#include "host/line/emulated_uart.h"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "line_checks.h"
#include "serial/uart.h"
#include "support/fake_clock.h"

namespace {

using host::LineFormat;
using host::ModemLines;
using host::Parity;
using host::RxByte;
using Bytes = std::vector<std::uint8_t>;

// A host line that records what the UART does to it and delivers what a test queues.
class RecordingLine : public host::HostLine {
  public:
    // Differs in every field from what lineSetup(9600) asks for, so a restore that misses one of
    // them shows.
    LineFormat found{2400, 7, Parity::Even, true};
    std::optional<ModemLines> foundModemLines = ModemLines{.dtr = true, .rts = false};
    std::deque<RxByte> incoming;

    std::vector<LineFormat> formats;
    std::vector<ModemLines> modemLines;
    std::vector<Bytes> writes;
    // Ties the two logs together in time: it tells whether collected bytes went out before the
    // format changed.
    std::size_t writesBeforeLastFormat = 0;
    int receives = 0;
    int keepUps = 0;

    LineFormat initialFormat() const override { return found; }
    std::optional<ModemLines> initialModemLines() const override { return foundModemLines; }
    void setFormat(const LineFormat& format) noexcept override {
        formats.push_back(format);
        writesBeforeLastFormat = writes.size();
    }
    void setModemLines(ModemLines lines) noexcept override { modemLines.push_back(lines); }
    void receive(host::RxQueue& into) override {
        // Counted even when nothing is queued, since tests measure how often the line is looked
        // at. At most kReceiveChunk bytes move per call, so a longer queue takes several.
        ++receives;
        const auto count = std::min(incoming.size(), host::kReceiveChunk);
        const auto end = incoming.begin() + static_cast<std::ptrdiff_t>(count);
        into.append(incoming.begin(), end);
        incoming.erase(incoming.begin(), end);
    }
    void send(std::span<const std::uint8_t> bytes) noexcept override {
        writes.emplace_back(bytes.begin(), bytes.end());
    }
    int inputFd() const override { return -1; }
    std::string description() const override { return "recording"; }
    void keepUp(std::chrono::steady_clock::time_point) noexcept override { ++keepUps; }
    // Nothing to wait on: the waiter's blocks end at once.
    std::chrono::steady_clock::time_point nextAttention() const override {
        return std::chrono::steady_clock::time_point::min();
    }
};

struct UartFixture : ::testing::Test {
    RecordingLine line;
    host::Waiter waiter;
    testing_support::FakeClock clock;
    // Declared last, so it is destroyed first: its destructor still writes collected bytes to the
    // line, which has to be alive then.
    std::optional<host::EmulatedUart> uart;
    void SetUp() override { uart.emplace(line, waiter, clock); }
};

TEST_F(UartFixture, SnapshotShowsTheLineAsFound) {
    const auto snapshot = serial::takeSnapshot(*uart);
    // 0x1E is 0x02 for 7 data bits, 0x04 for 2 stop bits, 0x08 for parity and 0x10 for even. The
    // divisor below is 115200 / 2400 = 48, and 0x01 in the MCR is DTR without RTS.
    EXPECT_EQ(snapshot.lcr, 0x1E);  // 7 data bits, 2 stop bits, even parity
    EXPECT_EQ(snapshot.divisorLow, 48);
    EXPECT_EQ(snapshot.divisorHigh, 0);
    EXPECT_EQ(snapshot.mcr, 0x01);
    EXPECT_EQ(snapshot.ier, 0x00);
    EXPECT_TRUE(line.formats.empty()) << "reading the divisor must not change the line";
}

TEST_F(UartFixture, WithoutModemLinesDtrAndRtsShowAsOn) {
    line.foundModemLines.reset();
    // The modem lines are asked for when a UART is made, so the changed answer needs a new one.
    // The 0x03 is DTR (1) plus RTS (2).
    uart.emplace(line, waiter, clock);
    EXPECT_EQ(serial::takeSnapshot(*uart).mcr, 0x03);
}

TEST_F(UartFixture, LineSetupBecomesOneSettingOfTheLine) {
    serial::lineSetup(*uart, 110);
    EXPECT_EQ(line.formats, (std::vector<LineFormat>{{110, 8, Parity::None, false}}));
    EXPECT_EQ(line.modemLines, (std::vector<ModemLines>{{.dtr = true, .rts = true}}));

    // The same set-up again leaves the line alone.
    serial::lineSetup(*uart, 110);
    EXPECT_EQ(line.formats.size(), 1u);
    EXPECT_EQ(line.modemLines.size(), 1u);
}

TEST_F(UartFixture, RestoreGivesTheLineBackItsFormatAndModemLines) {
    const auto snapshot = serial::takeSnapshot(*uart);
    serial::lineSetup(*uart, 9600);
    serial::restoreSnapshot(*uart, snapshot);
    ASSERT_EQ(line.formats.size(), 2u);
    EXPECT_EQ(line.formats.back(), line.found);
    EXPECT_EQ(line.modemLines.back(), *line.foundModemLines);
    EXPECT_EQ(uart->in(serial::kLcr), 0x1E);
}

TEST_F(UartFixture, RegistersReadBackAsWritten) {
    uart->out(serial::kIer, 0xFF);
    uart->out(serial::kMcr, 0x0B);
    EXPECT_EQ(uart->in(serial::kIer), 0x0F);
    EXPECT_EQ(uart->in(serial::kMcr), 0x0B);
    // 0x83 is DLAB (0x80) with 8 data bits and no parity. While DLAB is set, kData and kIer reach
    // the low and high byte of the divisor: 0x34 and 0x12 make 0x1234 = 4660, and 115200 / 4660
    // gives 24 bit/s.
    uart->out(serial::kLcr, 0x83);
    uart->out(serial::kData, 0x34);
    uart->out(serial::kIer, 0x12);
    EXPECT_EQ(uart->in(serial::kData), 0x34);
    EXPECT_EQ(uart->in(serial::kIer), 0x12);
    EXPECT_TRUE(line.formats.empty()) << "the divisor takes effect when DLAB is cleared";
    uart->out(serial::kLcr, 0x03);
    EXPECT_EQ(line.formats, (std::vector<LineFormat>{{115200 / 0x1234, 8, Parity::None, false}}));
    // The 0x12 went to the divisor, so the IER must still hold what it had before.
    EXPECT_EQ(uart->in(serial::kIer), 0x0F);
}

TEST_F(UartFixture, AFrameSentByteByByteReachesTheLineInOneWrite) {
    Bytes frame(133);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // 7 has no factor in common with 256, so the 133 values all differ and a lost or swapped
        // byte shows.
        frame[i] = static_cast<std::uint8_t>(i * 7);
    }
    for (const auto byte : frame) {
        serial::sendDirect(*uart, byte);
    }
    EXPECT_TRUE(line.writes.empty()) << "send directly reads the status once per byte";
    // A single status read could belong to one more sendDirect. A second one with no byte between
    // them means the sender has stopped, and then the frame goes out.
    uart->in(serial::kLsr);
    EXPECT_TRUE(line.writes.empty());
    uart->in(serial::kLsr);
    EXPECT_EQ(line.writes, (std::vector<Bytes>{frame}));
}

TEST_F(UartFixture, CollectedBytesGoOutBeforeTheWaiterBlocks) {
    serial::sendDirect(*uart, 0x18);
    // Blocking with bytes still collected would mean waiting for an answer to something the
    // partner never got.
    waiter.runBeforeBlock();
    EXPECT_EQ(line.writes, (std::vector<Bytes>{{0x18}}));
}

TEST_F(UartFixture, CollectedBytesGoOutAtTheEnd) {
    serial::sendDirect(*uart, 0x06);
    serial::sendDirect(*uart, 0x15);
    uart.reset();
    EXPECT_EQ(line.writes, (std::vector<Bytes>{{0x06, 0x15}}));
    waiter.runBeforeBlock();  // the hook of a UART that is gone does nothing
}

TEST_F(UartFixture, CollectedBytesGoOutAtTheOldRate) {
    serial::sendDirect(*uart, 0x04);
    serial::lineSetup(*uart, 300);
    // One write was already logged when the format was set; sent any later, the byte would leave
    // at 300 bit/s.
    EXPECT_EQ(line.writesBeforeLastFormat, 1u);
}

TEST_F(UartFixture, LineErrorsShowInOneStatusReadAndTheByteStays) {
    line.incoming = {{0x41, serial::kLsrFraming}, {0x42, 0}};
    const std::uint8_t idle = serial::kLsrTransmitEmpty | serial::kLsrTransmitterIdle;
    EXPECT_EQ(uart->in(serial::kLsr), idle | serial::kLsrDataReady | serial::kLsrFraming);
    // Reading the status clears the error bit but leaves the byte in place; it takes a read of
    // kData to move on to 0x42.
    EXPECT_EQ(uart->in(serial::kLsr), idle | serial::kLsrDataReady);
    EXPECT_EQ(uart->in(serial::kData), 0x41);
    EXPECT_EQ(uart->in(serial::kLsr), idle | serial::kLsrDataReady);
    EXPECT_EQ(uart->in(serial::kData), 0x42);
    EXPECT_EQ(uart->in(serial::kLsr), idle);
    EXPECT_EQ(uart->in(serial::kData), 0x42) << "an empty receive buffer keeps the last byte";
}

TEST_F(UartFixture, HeldBytesAreTakenInOneStepAsFarAsTheFirstWithAnError) {
    line.incoming = {{0x41, 0}, {0x42, 0}, {0x43, serial::kLsrParity}, {0x44, 0}};
    const std::uint8_t idle = serial::kLsrTransmitEmpty | serial::kLsrTransmitterIdle;
    std::array<std::uint8_t, 8> into{};
    // takeReceived hands out only what a status read has already fetched; it does not look at the
    // line itself.
    EXPECT_EQ(uart->takeReceived(into), 0u) << "nothing held before the line was looked at";
    ASSERT_EQ(uart->in(serial::kLsr), idle | serial::kLsrDataReady);
    // It stops before 0x43, so that the next status read can show the parity error. Taken along in
    // the run, the byte would lose its error.
    ASSERT_EQ(uart->takeReceived(into), 2u);
    EXPECT_EQ(into[0], 0x41);
    EXPECT_EQ(into[1], 0x42);
    EXPECT_EQ(uart->in(serial::kLsr), idle | serial::kLsrDataReady | serial::kLsrParity);
    EXPECT_EQ(uart->in(serial::kData), 0x43);
    EXPECT_EQ(uart->takeReceived(std::span(into).first(1)), 1u);
    EXPECT_EQ(into[0], 0x44);
    EXPECT_EQ(uart->takeReceived(into), 0u);
    EXPECT_EQ(uart->in(serial::kLsr), idle);
    EXPECT_EQ(uart->in(serial::kData), 0x44) << "the last byte taken stays in the buffer";
}

TEST_F(UartFixture, BytesTakenInOneStepLeaveTheLineAsReadingThemOneByOne) {
    serial::lineSetup(*uart, 1);  // 50 bit/s: a byte time of 200 ms
    RecordingLine other;
    host::EmulatedUart byRegisters(other, waiter, clock);
    serial::lineSetup(byRegisters, 1);
    line.incoming = {{0x01, 0}, {0x02, 0}, {0x03, 0}};
    other.incoming = line.incoming;
    ASSERT_NE(uart->in(serial::kLsr)&serial::kLsrDataReady, 0);
    std::array<std::uint8_t, 3> into{};
    ASSERT_EQ(uart->takeReceived(into), 3u);
    while ((byRegisters.in(serial::kLsr)&serial::kLsrDataReady) != 0) {
        byRegisters.in(serial::kData);
    }
    // Within a byte time of the last byte taken neither looks at the line again.
    line.incoming = {{0x15, 0}};
    other.incoming = line.incoming;
    const int receives = line.receives;
    const int otherReceives = other.receives;
    EXPECT_EQ(uart->in(serial::kLsr), byRegisters.in(serial::kLsr));
    EXPECT_EQ(line.receives - receives, other.receives - otherReceives);
    EXPECT_EQ(uart->in(serial::kData), byRegisters.in(serial::kData));
}

TEST_F(UartFixture, AnIdleWaitLooksAtTheLineOncePerBlockOfTheWaiter) {
    int blocks = 0;
    const auto counting = waiter.addBeforeBlock([&blocks] { ++blocks; });
    line.receives = 0;
    // A block comes after kSpinPolls empty polls, so four times as many give 4. The line may be
    // read once at the start and once after each block, hence the limit of blocks + 1.
    host_tests::pollSilently(*uart, 4 * host::Waiter::kSpinPolls);
    EXPECT_EQ(blocks, 4) << "every empty status read is an empty poll";
    EXPECT_LE(line.receives, blocks + 1);
}

TEST_F(UartFixture, AByteArrivingInARunOfEmptyPollsIsSeenRightAfterTheNextBlock) {
    int blocks = 0;
    const auto counting = waiter.addBeforeBlock([&blocks] { ++blocks; });
    host_tests::pollSilently(*uart, host::Waiter::kSpinPolls + 10);
    ASSERT_EQ(blocks, 1);
    line.incoming = {{0x15}};
    int reads = 1;
    // The run of empty polls is already 10 long, so the block comes about kSpinPolls - 10 reads
    // later and the read after it sees the byte. The 1000 only keeps a failure from looping
    // forever.
    while ((uart->in(serial::kLsr)&serial::kLsrDataReady) == 0 && reads < 1000) {
        ++reads;
    }
    EXPECT_EQ(blocks, 2);
    EXPECT_LE(reads, host::Waiter::kSpinPolls);
    EXPECT_EQ(uart->in(serial::kData), 0x15);

    host_tests::pollSilently(*uart, host::Waiter::kSpinPolls - 1);
    EXPECT_EQ(blocks, 2) << "a byte seen starts the run of empty polls again";
}

TEST_F(UartFixture, TheLineIsNotReadAgainRightAfterTheLastByteWasTaken) {
    serial::lineSetup(*uart, 50);  // 50 bit/s: a byte time of 200 ms
    line.incoming = {{0x06}};
    ASSERT_NE(uart->in(serial::kLsr)&serial::kLsrDataReady, 0);
    EXPECT_EQ(uart->in(serial::kData), 0x06);
    const int receives = line.receives;
    // One start, 8 data and one stop bit make 10 bits, or 200 ms at 50 bit/s. A further byte is
    // not due sooner, so the status read that follows leaves the line alone although this one is
    // queued.
    line.incoming = {{0x15}};
    EXPECT_EQ(uart->in(serial::kLsr)&serial::kLsrDataReady, 0) << "the transmitter's look";
    EXPECT_EQ(line.receives, receives);
    // A wait still gets the byte, once the waiter has blocked.
    int reads = 1;
    while ((uart->in(serial::kLsr)&serial::kLsrDataReady) == 0 && reads < 1000) {
        ++reads;
    }
    EXPECT_LE(reads, host::Waiter::kSpinPolls + 1);
    EXPECT_EQ(uart->in(serial::kData), 0x15);
}

TEST_F(UartFixture, OneByteTimeAfterTheLastByteWasTakenTheLineIsReadAgain) {
    using namespace std::chrono_literals;
    // The boundary counts as elapsed: 199 ms is too early, 200 ms is enough. A fresh line and UART
    // in each round keep the first from affecting the second.
    for (const auto later : {199ms, 200ms}) {
        RecordingLine fresh;
        host::EmulatedUart port(fresh, waiter, clock);
        serial::lineSetup(port, 50);  // 50 bit/s: a byte time of 200 ms
        fresh.incoming = {{0x06}};
        ASSERT_NE(port.in(serial::kLsr)&serial::kLsrDataReady, 0);
        EXPECT_EQ(port.in(serial::kData), 0x06);
        fresh.incoming = {{0x15}};
        clock.advance(later);
        const bool seen = (port.in(serial::kLsr)&serial::kLsrDataReady) != 0;
        EXPECT_EQ(seen, later == 200ms) << later.count() << " ms";
    }
}

TEST_F(UartFixture, AFrameSentDirectlyReadsTheLineOnceNotOncePerByte) {
    line.receives = 0;
    for (int i = 0; i < 133; ++i) {
        serial::sendDirect(*uart, static_cast<std::uint8_t>(i));
    }
    EXPECT_LE(line.receives, 1);
    // The wait for the reply that follows sends the frame and blocks at once; the line is read
    // after the block.
    int blocks = 0;
    const auto counting = waiter.addBeforeBlock([&blocks] { ++blocks; });
    line.incoming = {{0x06}};
    const int receives = line.receives;
    EXPECT_EQ(uart->in(serial::kLsr)&serial::kLsrDataReady, 0) << "still the transmitter's look";
    // With a frame collected, this second read blocks at once instead of spinning through
    // kSpinPolls polls: no reply can come before the frame is out.
    EXPECT_EQ(uart->in(serial::kLsr)&serial::kLsrDataReady, 0);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(line.receives, receives);
    EXPECT_NE(uart->in(serial::kLsr)&serial::kLsrDataReady, 0);
    EXPECT_EQ(uart->in(serial::kData), 0x06);
    ASSERT_EQ(line.writes.size(), 1u);
    EXPECT_EQ(line.writes[0].size(), 133u);
}

TEST(UartCases, ADrainDropsEverythingReceivedAndStopsWhenNothingIsWaiting) {
    struct Case {
        const char* what;
        std::size_t waiting;
        bool cancelSentBefore;  // the partner's CAN answers this end's, sent before a pause
    };
    const std::vector<Case> cases = {
        {"the answer to a CAN sent before a pause", 1, true},
        {"more than one host read takes", 3 * host::kReceiveChunk + 5, false},
        {"after a CAN, a large backlog", 2 * host::kReceiveChunk, true},
    };
    for (const auto& c : cases) {
        RecordingLine fresh;
        host::Waiter freshWaiter;
        testing_support::FakeClock clock;
        host::EmulatedUart port(fresh, freshWaiter, clock);
        serial::lineSetup(port, 9600);
        // A status read after a send can report no data although bytes are waiting, as the frame
        // test above shows. A drain that took this for the end would stop too early.
        if (c.cancelSentBefore) {
            serial::sendDirect(port, 0x18);
            freshWaiter.runBeforeBlock();  // the pause of the ending
            ASSERT_EQ(fresh.writes, (std::vector<Bytes>{{0x18}})) << c.what;
        }
        fresh.incoming.assign(c.waiting, RxByte{0x18});
        serial::drain(port);
        // Bytes could be left in two places, on the line and in the UART's own buffer, so both are
        // checked.
        EXPECT_TRUE(fresh.incoming.empty()) << c.what;
        EXPECT_EQ(port.in(serial::kLsr)&serial::kLsrDataReady, 0) << c.what;
    }
}

}  // namespace
