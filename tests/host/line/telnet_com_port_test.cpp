/*
 * Feeds hand-written Telnet byte sequences to host::TelnetComPort and checks what it answers, what
 * it passes on as data and what it reports, with no socket involved. start() appends the opening
 * requests, decode() sorts the server's bytes into line data and replies, and setFormat() appends
 * port set-up commands once the server has agreed to the option. Negotiation state carries over
 * from call to call, so the order of calls inside a test matters. A server's verdict shows through
 * answered() and refused(), which a test reads after decoding the reply.
 */
#include "host/line/telnet_com_port.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using host::LineFormat;
using host::Parity;

constexpr std::uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254,
                       CPO = 44, BINARY = 0, SGA = 3, ECHO = 1;

// The four set-up commands for a format, as this end sends them.
Bytes setUp(unsigned rate, std::uint8_t size, std::uint8_t parity, std::uint8_t stop) {
    // The rate goes out as four bytes, highest first: 1200 becomes 00 00 04 B0. An FFh in the rate
    // is not doubled here, so this helper only suits rates without such a byte.
    return {IAC,
            SB,
            CPO,
            1,
            static_cast<std::uint8_t>(rate >> 24),
            static_cast<std::uint8_t>(rate >> 16),
            static_cast<std::uint8_t>(rate >> 8),
            static_cast<std::uint8_t>(rate),
            IAC,
            SE,
            IAC,
            SB,
            CPO,
            2,
            size,
            IAC,
            SE,
            IAC,
            SB,
            CPO,
            3,
            parity,
            IAC,
            SE,
            IAC,
            SB,
            CPO,
            4,
            stop,
            IAC,
            SE};
}

// wire is emptied by the decode() helper, but start() and setFormat() append to it when called
// directly, hence the explicit clear() calls in the tests. data is never emptied by the helper, so
// it gathers the bytes of a whole test.
struct Session : ::testing::Test {
    host::TelnetComPort telnet;
    Bytes wire;
    host::RxQueue data;

    Bytes decode(const Bytes& in) {
        wire.clear();
        telnet.decode(in, data, wire);
        return wire;
    }
    Bytes dataBytes() const {
        Bytes out;
        for (const auto& byte : data) {
            out.push_back(byte.value);
        }
        return out;
    }
};

TEST_F(Session, AsksForBinaryModeAndTheOptionThenSetsThePortOnceAgreed) {
    telnet.start(wire);
    EXPECT_EQ(wire, (Bytes{IAC, WILL, BINARY, IAC, WILL, SGA, IAC, WILL, CPO, IAC, DO, BINARY, IAC,
                           DO, SGA}));
    wire.clear();
    telnet.setFormat({1200, 7, Parity::Even, true}, wire);
    EXPECT_TRUE(wire.empty()) << "nothing before the server agrees";
    EXPECT_FALSE(telnet.answered());
    // Even parity is code 3 and two stop bits are code 2. The format given before the agreement is
    // kept and sent when DO CPO arrives.
    EXPECT_EQ(decode({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, CPO}), setUp(1200, 7, 3, 2))
        << "already offered: no answer but the set-up";
    EXPECT_TRUE(telnet.answered());
    EXPECT_FALSE(telnet.refused());
    wire.clear();
    telnet.setFormat({19200, 8, Parity::None, false}, wire);
    EXPECT_EQ(wire, setUp(19200, 8, 1, 1));
    EXPECT_TRUE(data.empty());
}

TEST_F(Session, TheFormatsParitiesAreTheOptionsCodes) {
    telnet.start(wire);
    decode({IAC, DO, CPO});
    for (const auto& [parity, code] :
         {std::pair{Parity::Odd, 2}, std::pair{Parity::Mark, 4}, std::pair{Parity::Space, 5}}) {
        wire.clear();
        telnet.setFormat({300, 5, parity, false}, wire);
        EXPECT_EQ(wire, setUp(300, 5, static_cast<std::uint8_t>(code), 1));
    }
}

TEST_F(Session, FfIsDoubledOutAndUndoubledIn) {
    Bytes out;
    host::TelnetComPort::encode(Bytes{0x01, 0xFF, 0xFF, 0x02}, out);
    EXPECT_EQ(out, (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}));
    // Split anywhere, even between the two halves of a doubled FFh.
    decode({0x41, IAC});
    // The first FFh here completes the one that ended the previous read, giving a single data byte
    // FFh. The last one is again only half a pair and yields nothing until the next read.
    decode({IAC, 0x42, IAC});
    decode({IAC});
    EXPECT_EQ(dataBytes(), (Bytes{0x41, 0xFF, 0x42, 0xFF}));
}

TEST_F(Session, CommandsAndSubNegotiationsNeverBecomeData) {
    telnet.start(wire);
    telnet.setFormat({1200, 8, Parity::None, false}, wire);
    decode({IAC, DO, CPO});
    // A notification of the modem lines (code 107) with an FFh inside, a NOP, a go-ahead, and
    // the server's answer to the rate split across reads.
    decode({0x10, IAC, SB, CPO, 107, IAC, IAC, IAC, SE, IAC, 241, IAC, 249, 0x11, IAC, SB, CPO});
    // The sub-negotiation opened at the end of the previous read continues here. 00 00 04 B0 is
    // 1200, equal to the rate set above, so it is no refusal.
    decode({101, 0, 0, 0x04, 0xB0, IAC, SE, 0x12});
    EXPECT_EQ(dataBytes(), (Bytes{0x10, 0x11, 0x12}));
    EXPECT_FALSE(telnet.refused()) << "the server set 1200 bit/s as asked";
}

// A sub-negotiation cut short by another command: that command is obeyed, and neither it nor
// its option byte is data.
TEST_F(Session, ACommandThatCutsASubNegotiationShortIsACommandNotData) {
    struct Case {
        const char* name;
        Bytes cut;     // what follows IAC SB CPO 107 0x33
        Bytes answer;  // this end's answer to it
    };
    const Case cases[] = {
        {"WILL", {IAC, WILL, ECHO}, {IAC, DONT, ECHO}},
        {"DO", {IAC, DO, ECHO}, {IAC, WONT, ECHO}},
        {"WONT", {IAC, WONT, SGA}, {IAC, DONT, SGA}},
        {"DONT", {IAC, DONT, SGA}, {IAC, WONT, SGA}},
        {"NOP", {IAC, 241}, {}},
        {"another SB", {IAC, SB, CPO, 107, 0x34, IAC, SE}, {}},
    };
    for (const auto& [name, cut, answer] : cases) {
        SCOPED_TRACE(name);
        // One fixture serves all the cases, so the negotiation state and the gathered data must be
        // reset, or an option switched off by one case would change the answer in the next.
        telnet = host::TelnetComPort();
        data.clear();
        telnet.start(wire);
        decode({IAC, WILL, SGA});
        Bytes in{0x10, IAC, SB, CPO, 107, 0x33};
        in.insert(in.end(), cut.begin(), cut.end());
        in.push_back(0x11);
        EXPECT_EQ(decode(in), answer);
        EXPECT_EQ(dataBytes(), (Bytes{0x10, 0x11}));
    }
}

// A server that opens a sub-negotiation and never closes it costs a bounded amount of memory,
// and the data after it finally closes is exact.
TEST_F(Session, AnUnclosedSubNegotiationIsCappedAndTheDataAfterItIsExact) {
    telnet.start(wire);
    decode({IAC, DO, CPO, 0x01, IAC, SB, CPO, 101});
    // The heap in use, large blocks (given their own mappings) included.
    const auto held = [] {
        const auto info = ::mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const Bytes chunk(1 << 16, 0x5A);
    // Taken after chunk is allocated, so its 64 KiB do not count as growth.
    const auto heldBefore = held();
    for (int i = 0; i < 512; ++i) {  // 32 MiB
        decode(chunk);
    }
    const auto heldAfter = held();
    EXPECT_LT(heldAfter, heldBefore + (1u << 20)) << "the sub-negotiation's bytes were kept";
    // Inside the sub-negotiation a doubled FFh is content and does not end it; 0x25 is swallowed
    // too. Only IAC SE closes it, and 0x02 is the first data byte after that.
    decode({IAC, IAC, 0x25, IAC, SE, 0x02, IAC, IAC, 0x03});
    EXPECT_EQ(dataBytes(), (Bytes{0x01, 0x02, 0xFF, 0x03}));
    EXPECT_FALSE(telnet.refused()) << "a sub-negotiation cut at the cap is not read";
}

// A reply goes out only when a request is declined or a state changes. Repeating WONT, WILL or
// DONT for a state already reached gets silence, which keeps two ends from answering each other
// forever.
TEST_F(Session, UnknownOptionsAreDeclinedOnceAndNeverArguedOver) {
    telnet.start(wire);
    EXPECT_EQ(decode({IAC, DO, ECHO}), (Bytes{IAC, WONT, ECHO}));
    EXPECT_EQ(decode({IAC, WILL, ECHO}), (Bytes{IAC, DONT, ECHO}));
    // The two directions are negotiated separately: this end's own WILL CPO from start() does not
    // make it accept the same offer from the server.
    EXPECT_EQ(decode({IAC, WILL, CPO}), (Bytes{IAC, DONT, CPO})) << "the server is not a client";
    EXPECT_EQ(decode({IAC, WONT, SGA}), (Bytes{IAC, DONT, SGA}));
    EXPECT_EQ(decode({IAC, WONT, SGA}), Bytes{}) << "off already";
    EXPECT_EQ(decode({IAC, WILL, SGA}), (Bytes{IAC, DO, SGA}));
    EXPECT_EQ(decode({IAC, WILL, SGA}), Bytes{});
    EXPECT_EQ(decode({IAC, DONT, SGA}), (Bytes{IAC, WONT, SGA}));
    EXPECT_EQ(decode({IAC, DONT, SGA}), Bytes{}) << "off already";
    EXPECT_EQ(decode({IAC, DONT, ECHO}), Bytes{}) << "never offered";
}

TEST_F(Session, AServerThatRefusesTheOptionStillCarriesBytes) {
    telnet.start(wire);
    // The option was offered by start(), so its refusal is acknowledged with WONT. The 0x06 right
    // behind the command is ordinary data.
    EXPECT_EQ(decode({IAC, DONT, CPO, 0x06}), (Bytes{IAC, WONT, CPO}));
    EXPECT_TRUE(telnet.answered());
    EXPECT_TRUE(telnet.refused());
    wire.clear();
    telnet.setFormat({2400, 8, Parity::None, false}, wire);
    EXPECT_TRUE(wire.empty());
    EXPECT_EQ(dataBytes(), Bytes{0x06});
}

TEST_F(Session, AServerThatSetsAnotherRateCountsAsRefused) {
    telnet.start(wire);
    telnet.setFormat({110, 8, Parity::None, false}, wire);
    decode({IAC, DO, CPO});
    // 00 00 25 80 is 9600, not the 110 asked for. Further down the same reply matches the new
    // format, so refused() does not stay set.
    decode({IAC, SB, CPO, 101, 0, 0, 0x25, 0x80, IAC, SE});
    EXPECT_TRUE(telnet.refused());
    wire.clear();
    telnet.setFormat({9600, 8, Parity::None, false}, wire);
    decode({IAC, SB, CPO, 101, 0, 0, 0x25, 0x80, IAC, SE});
    EXPECT_FALSE(telnet.refused());
}

TEST_F(Session, AnFfInTheServersRateIsUndoubled) {
    telnet.start(wire);
    telnet.setFormat({0xFF80, 8, Parity::None, false}, wire);
    decode({IAC, DO, CPO});
    // 9600 bit/s: 00 00 25 80, and the rate asked for, 00 00 FF 80, with its FFh doubled.
    decode({IAC, SB, CPO, 101, 0, 0, 0x25, 0x80, IAC, SE});
    EXPECT_TRUE(telnet.refused());
    // IAC IAC stands for one FFh, so the four rate bytes are 00 00 FF 80, or 65408. Read without
    // undoubling they would give another rate, and the refusal would remain.
    decode({IAC, SB, CPO, 101, 0, 0, IAC, IAC, 0x80, IAC, SE, 0x07});
    EXPECT_FALSE(telnet.refused()) << "the server set the rate asked for";
    wire.clear();
    telnet.setFormat({9600, 8, Parity::None, false}, wire);
    decode({IAC, SB, CPO, 101, 0, 0, IAC, IAC, 0x80, IAC, SE});
    EXPECT_TRUE(telnet.refused()) << "another rate than the one asked for";
    EXPECT_EQ(dataBytes(), Bytes{0x07});
}

TEST_F(Session, ANewConnectionStartsAfreshWithTheSameFormat) {
    telnet.start(wire);
    telnet.setFormat({4800, 8, Parity::None, false}, wire);
    decode({IAC, DONT, CPO});
    wire.clear();
    // A second start() drops the earlier refusal but keeps the format: the following DO CPO brings
    // out the 4800 bit/s set-up without another setFormat().
    telnet.start(wire);
    EXPECT_FALSE(telnet.answered());
    EXPECT_EQ(decode({IAC, DO, CPO}), setUp(4800, 8, 1, 1));
}

}  // namespace
