/*
 * Runs the sending half of the protocol against a scripted partner on an in-memory port and a fake
 * clock, and checks the bytes that go out, the screen rows and the flags left behind. A test
 * scripts the partner's replies, writes a file to drive A, opens it and hands it to sendOneFile;
 * some go on to endTheBatch with the same flags, which is how an abort in the first call reaches
 * the second. Scripted replies answer the frames in the order they are sent, and after them the
 * partner answers as a willing one. A key press can be held back until a given number of frames
 * has arrived, which places a cancel at an exact point of the transfer.
 */
#include "protocol/sender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "console/key.h"
#include "protocol/abort.h"
#include "protocol/control.h"
#include "support/scripted_receiver.h"
#include "support/scripted_sender.h"
#include "support/station_fixture.h"
#include "support/wire.h"

using ::testing::StartsWith;

namespace {

using testing_support::ScriptedReceiver;
using Bytes = std::vector<std::uint8_t>;
using protocol::kAck;
using protocol::kCan;
using protocol::kEot;
using protocol::kNak;

constexpr console::Key kEscapeKey{console::kEscape, 0};

// Read-failure handler for files that must read without error: a call fails the running test but
// does not stop it, so the later expectations still report.
void noReadFailure(protocol::Station&, files::Handle, int code) {
    ADD_FAILURE() << "record read failed with code " << code;
}

// Shared by the whole program, so a test has to set it to 0 before each transfer whose result it
// wants to tell from an earlier one.
int lastReadFailure = 0;
// Handler for a transfer that is expected to fail: it keeps the code for the test to compare and
// closes the file it was given, instead of failing the test as noReadFailure does.
void recordReadFailure(protocol::Station& station, files::Handle file, int code) {
    lastReadFailure = code;
    station.dos.close(file);
}

// Contents in which a lost, doubled or shifted byte shows: neighbouring bytes differ by 31 modulo
// 256, so the row starts 7, 38, 69, and index 8 gives 255, index 9 gives 30. Since 31 is odd, the
// values repeat only after 256 bytes; blocks 1 and 2 of a file differ, while blocks 1 and 3 begin
// alike.
Bytes patterned(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    return bytes;
}

// Joins frames into one byte string, to compare with port.sent, which holds the bytes without
// frame borders.
Bytes concat(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The number a counter shows at column 42, without its blanks.
std::string counterText(const std::string& row) {
    // Column 42 is index 41. A row with nothing but blanks from there on gives an empty string, so
    // a counter not yet shown differs from one that shows 0. A number that runs to the end of the
    // row is fine too: find then gives npos and substr stops at the end.
    const auto text = row.substr(41);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find(' ', first) - first);
}

// One station and one set of flags for a single transfer. Tests that loop over cases build a fresh
// StationFixture for each case instead, because the port, screen, clock and phase would carry over
// from one case to the next.
struct SenderTest : ::testing::Test {
    testing_support::StationFixture f;
    protocol::TransferFlags flags;

    // Tests that need another machine set it again before they send; it decides, among other
    // things, the partner's name on the screen.
    SenderTest() { f.station.machine = 1; }

    // The file is written under its bare name and opened with the drive in front, so hostName must
    // come without "A:". The name the sender shows is passed to it separately.
    files::Handle file(const std::string& name, const Bytes& bytes) {
        f.driveA.write(name, bytes);
        return f.dos.openRecords("A:" + name);
    }

    // Sends the host file `hostName` of drive A under the current name `current`.
    void send(const std::string& current, const std::string& hostName, const Bytes& bytes,
              int position = 1) {
        // The flags belong to the fixture, so a test sets batch before this call and reads abort
        // after it, and can pass the same flags on to endTheBatch.
        protocol::sendOneFile(f.station, {current, file(hostName, bytes), position}, flags,
                              &noReadFailure);
    }
};

TEST_F(SenderTest, OneByteFileIsOneBlockFrameThenEot) {
    ScriptedReceiver receiver{f.port};
    f.station.machine = 2;
    // The divisor 384 is 0x180, which is why the port must end up with 0x80 in the low half and
    // 0x01 in the high half.
    f.station.speeds = {10, 5, 10, 10};  // 300 bit/s: divisor 384
    send("A:ONE.DAT", "ONE.DAT", {0x41});

    // Start byte, block number 1 and its complement 0xFE, then the data. Resizing to 131 pads the
    // one data byte to 128 after the three header bytes. The check is the sum of the data, here
    // 0x41 alone since the padding is zeros; 0x15 closes the frame and 0x04 is the EOT after it.
    Bytes expected = {0x01, 0x01, 0xFE, 0x41};
    expected.resize(131, 0x00);
    expected.insert(expected.end(), {0x41, 0x15, 0x04});
    EXPECT_EQ(f.port.sent, expected);
    EXPECT_EQ(f.port.divisorLow, 0x80);
    EXPECT_EQ(f.port.divisorHigh, 0x01);
    EXPECT_THAT(f.row(6), StartsWith("Transmitting file A:ONE.DAT to KAL VOLANT 1 "));
    // Index 19 is column 20, where the label starts; the number itself is read separately, from
    // column 42.
    EXPECT_EQ(f.row(10).substr(19, 21), "Blocks transmitted : ");
    EXPECT_EQ(counterText(f.row(10)), "1");
    EXPECT_EQ(f.row(12).substr(19, 18), "Blocks repeated : ");
    EXPECT_EQ(counterText(f.row(12)), "0");
    EXPECT_THAT(f.row(20), StartsWith("File A:ONE.DAT transmitted "));
    EXPECT_FALSE(flags.abort);
}

TEST_F(SenderTest, ThreeHundredBytesAreThreeBlocksPaddedWithZeros) {
    ScriptedReceiver receiver{f.port};
    const Bytes data = patterned(300);
    send("LETTER.TXT", "LETTER.TXT", data);

    ASSERT_EQ(receiver.frames.size(), 4U);
    for (std::size_t k = 0; k < 3; ++k) {
        // Blocks count from 1 and k from 0, so the complement 255 - (k + 1) is 254 - k. The third
        // block holds the last 300 - 256 = 44 bytes of the file and 84 zeros.
        const Bytes& frame = receiver.frames[k];
        ASSERT_EQ(frame.size(), 133U);
        EXPECT_EQ(frame[1], k + 1);
        EXPECT_EQ(frame[2], 254 - k);
        Bytes block(data.begin() + static_cast<long>(128 * k),
                    data.begin() + static_cast<long>(std::min<std::size_t>(128 * (k + 1), 300)));
        block.resize(128, 0x00);
        EXPECT_EQ(Bytes(frame.begin() + 3, frame.begin() + 131), block) << "block " << k + 1;
        EXPECT_EQ(frame[131], testing_support::additiveCheck(block));
    }
    EXPECT_EQ(receiver.frames[3], Bytes{kEot});
    EXPECT_EQ(counterText(f.row(10)), "3");
}

TEST_F(SenderTest, EmptyFileSendsOnlyEot) {
    ScriptedReceiver receiver{f.port};
    send("A:EMPTY.DAT", "EMPTY.DAT", {});

    // With no block there is nothing to count: both labels are on the screen, but the rest of
    // their rows stays blank rather than showing 0. From index 19 an 80-column row has 61
    // characters, 20 + 41 for the first label and 17 + 44 for the second.
    EXPECT_EQ(f.port.sent, Bytes{kEot});
    EXPECT_EQ(f.row(10).substr(19), "Blocks transmitted :" + std::string(41, ' '));
    EXPECT_EQ(f.row(12).substr(19), "Blocks repeated :" + std::string(44, ' '));
    EXPECT_THAT(f.row(20), StartsWith("File A:EMPTY.DAT transmitted "));
}

// NAK and a byte with no meaning must have the same effect. Two blocks, one repeat and EOT make
// four frames.
TEST(SenderCases, AnyReplyButAckOrCanRepeatsTheSameFrame) {
    for (const std::uint8_t reply : {kNak, std::uint8_t{0x58}}) {
        SCOPED_TRACE(int(reply));
        testing_support::StationFixture g;
        g.station.machine = 1;
        ScriptedReceiver receiver{g.port};
        std::vector<std::pair<std::string, std::string>> counters;
        // Read at the moment a frame has arrived, so the pairs show what the operator sees while
        // that frame waits for its reply.
        receiver.onFrame = [&](const Bytes&) {
            counters.emplace_back(counterText(g.row(10)), counterText(g.row(12)));
        };
        // Only the first frame is refused; after the script runs out the receiver accepts what
        // comes.
        receiver.script({{reply}});
        g.driveA.write("TWO.DAT", patterned(200));
        protocol::TransferFlags single;
        protocol::sendOneFile(g.station, {"TWO.DAT", g.dos.openRecords("TWO.DAT"), 1}, single,
                              &noReadFailure);

        ASSERT_EQ(receiver.frames.size(), 4U);
        EXPECT_EQ(receiver.frames[0], receiver.frames[1]);
        EXPECT_EQ(receiver.frames[2][1], 2);
        using Shown = std::pair<std::string, std::string>;
        // The repeat is counted before the repeated frame is complete on the line, and it leaves
        // the transmitted count at 1. The repeat total is kept when block 2 goes out: it counts
        // for the file, not for the block.
        EXPECT_EQ(counters[0], Shown("1", "0"));
        EXPECT_EQ(counters[1], Shown("1", "1"));
        EXPECT_EQ(counters[2], Shown("2", "1"));
        EXPECT_EQ(counterText(g.row(12)), "1");
    }
}

TEST(SenderCases, OneReplyIsNeverAnsweredTwice) {
    // Reply bytes that cannot answer the frame just sent: the second byte of a doubled reply,
    // the rest of a burst of noise. Answered twice, they put the sender a reply ahead of the
    // receiver, which then sees a block from ahead or waits for an EOT that never comes.
    const Bytes garbage = {kAck, 0x41, 0x15, 0x06, 0x7E, 0x15};
    // In the noise, 0x06 and 0x15 are the ACK and NAK codes themselves, so the value of a byte
    // cannot tell a reply from garbage; only when it came can.
    struct Case {
        const char* what;
        std::vector<Bytes> replies;  // to the frames in order, then as a willing receiver
        std::vector<int> sent;       // the block numbers sent, 0 for EOT, -1 for the name frame
        bool batch = false;
        Bytes trickle = {};  // after the reply to the first frame, a byte a millisecond
    };
    // A worked case: in "a doubled ACK, then a NAK" the second ACK must be dropped. Taken as the
    // answer to block 2, it would send block 3 at once and charge the NAK to that block, giving 1,
    // 2, 3, 3, 0 instead of 1, 2, 2, 3, 0.
    const std::vector<Case> cases = {
        {"a doubled NAK", {{kNak, kNak}}, {1, 1, 2, 3, 0}},
        {"a doubled NAK to the name frame", {{kNak, kNak}}, {-1, -1, 1, 2, 3, 0}, true},
        {"a NAK, then noise still coming in", {{kNak}}, {1, 1, 2, 3, 0}, false, {0x15, 0x41, 0x15}},
        {"a doubled ACK, then a NAK", {{kAck, kAck}, {kNak}}, {1, 2, 2, 3, 0}},
        {"a burst of noise after an ACK", {garbage}, {1, 2, 3, 0}},
        {"a burst of noise in place of a reply", {{0x41, 0x15, 0x06, 0x15}}, {1, 1, 2, 3, 0}},
        {"a doubled ACK to the last block, then the EOT is missed",
         {{kAck}, {kAck}, {kAck, kAck}, {kNak}},
         {1, 2, 3, 0, 0}},
    };
    for (const auto& c : cases) {
        testing_support::StationFixture g;
        g.station.machine = 1;
        g.station.pollBudget = std::chrono::milliseconds(100);
        ScriptedReceiver receiver{g.port};
        receiver.script(c.replies);
        std::size_t trickled = 0;
        long idle = 0;
        // The receiver has put its own handler on onIdle, and its replies depend on it. The old
        // handler is copied into the lambda before the new one replaces it, and is called last on
        // each idle poll.
        g.port.onIdle = [&, answer = g.port.onIdle] {
            // The idle count moves only while exactly one frame has arrived and trickle bytes are
            // left, because the conditions before it are tested first. Every tenth such poll hands
            // on one byte; once the first frame has been repeated, the noise stops.
            if (receiver.frames.size() == 1 && trickled < c.trickle.size() && ++idle % 10 == 0) {
                g.port.receive(c.trickle[trickled++]);
            }
            answer();
        };
        g.driveA.write("THREE.DAT", patterned(300));
        protocol::TransferFlags single;
        single.batch = c.batch;
        protocol::sendOneFile(g.station, {"THREE.DAT", g.dos.openRecords("THREE.DAT"), 1}, single,
                              &noReadFailure);

        std::vector<int> sent;
        for (const auto& frame : receiver.frames) {
            // A block is shown by its own number, so a repeat appears as the same number twice and
            // a skipped block as a gap.
            sent.push_back(frame.front() == kEot             ? 0
                           : frame.front() == protocol::kStx ? -1
                                                             : frame[1]);
        }
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_FALSE(single.abort) << c.what;
    }
}

// The replies go to the block, then to three EOTs: the CAN and the NAK each cause one more EOT,
// and the ACK ends the file. After a block the same CAN would end the transfer, as the next test
// shows.
TEST_F(SenderTest, CanInReplyToEotIsNoCancel) {
    ScriptedReceiver receiver{f.port};
    receiver.script({{kAck}, {kCan}, {kNak}, {kAck}});
    send("A:ONE.DAT", "ONE.DAT", {0x41});

    ASSERT_EQ(receiver.frames.size(), 4U);
    EXPECT_EQ(receiver.frames[1], Bytes{kEot});
    EXPECT_EQ(receiver.frames[3], Bytes{kEot});
    EXPECT_FALSE(flags.abort);
}

// Covers each place where the sender waits for the partner before the end of the file: the opening
// NAK, the reply to a block, the reply to a name frame, and the NAK that must follow the name's
// ACK.
TEST(SenderCases, CanFromThePartnerIsARemoteAbort) {
    struct Case {
        const char* where;
        bool batch;
        Bytes opening;
        std::vector<Bytes> replies;
        std::size_t framesBeforeCan;
    };
    const std::vector<Case> cases = {
        {"in place of the NAK", false, {kCan}, {}, 0},
        {"after a block frame", false, {kNak}, {{kAck}, {kCan}}, 2},
        {"after the name frame", true, {kNak}, {{kCan}}, 1},
        {"at the NAK before the first block", true, {kNak}, {{kAck, kCan}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        testing_support::StationFixture g;
        g.station.machine = 1;
        // The opening is what the partner sends unasked. In the first case it is CAN itself, so
        // the sender is cancelled before it has sent anything.
        ScriptedReceiver receiver{g.port, c.opening};
        receiver.script(c.replies);
        g.driveA.write("DATA.TXT", patterned(300));
        protocol::TransferFlags batchFlags{c.batch, false};
        protocol::sendOneFile(g.station, {"DATA    .TXT", g.dos.openRecords("DATA.TXT"), 1},
                              batchFlags, &noReadFailure);

        // One frame more than went before: the sender answers the partner's CAN with a CAN of its
        // own, and nothing follows it.
        EXPECT_EQ(receiver.frames.size(), c.framesBeforeCan + 1);
        EXPECT_EQ(receiver.frames.back(), Bytes{kCan});
        EXPECT_THAT(g.row(20), StartsWith("Remote ABORT detected "));
        EXPECT_EQ(g.console.screen().bells(), 1);
        // The row that tells of the transfer is wiped, so that only the abort message remains to
        // be read.
        EXPECT_EQ(g.row(6), std::string(80, ' '));
        EXPECT_TRUE(batchFlags.abort);
        // An abort ends the whole batch and not just this file: the batch flag is cleared even in
        // the cases that started with it set.
        EXPECT_FALSE(batchFlags.batch);
    }
}

TEST_F(SenderTest, EscapeWhileWaitingForNakIsALocalAbort) {
    // With an empty opening the partner never asks, so the sender stays in its wait for the first
    // NAK.
    ScriptedReceiver receiver{f.port, {}};
    // Any other key must be passed over; the Escape queued behind it still has to be found.
    f.terminal.press('x');
    f.terminal.press(kEscapeKey);
    send("A:ONE.DAT", "ONE.DAT", {0x41});

    EXPECT_EQ(f.port.sent, Bytes{kCan});
    EXPECT_THAT(f.row(20), StartsWith("Local ABORT detected "));
    EXPECT_TRUE(flags.abort);
}

// An end that cancels stays on the line after its CAN: a receiver that missed it and asks again
// is answered with CAN again; the receiver's own CAN, or Escape again, ends the stay at once.
TEST(SenderCases, AfterItsCancelTheSenderAnswersWhatTheReceiverStillSends) {
    using namespace std::chrono_literals;
    // The first Escape cancels and puts the first CAN on the line; the replies are then what the
    // partner sends after each CAN. A case with two Escapes tests the way out by the operator.
    struct Case {
        const char* what;
        std::vector<Bytes> replies;  // to each CAN
        Bytes sent;
        // An upper limit in the fixture's time. The 100 ms cases show that the stay is cut short,
        // since the quiet ones are allowed up to 7 s.
        std::chrono::milliseconds most;
        int escapes = 1;
    };
    const std::vector<Case> cases = {
        {"NAK after the CAN", {{kNak}, {}}, {kCan, kCan}, 7s},
        {"NAK after each of two", {{kNak}, {kNak}, {}}, {kCan, kCan, kCan}, 7s},
        {"an ACK from before the CAN", {{kAck}, {}}, {kCan}, 7s},
        {"the receiver's CAN", {{kCan}}, {kCan}, 100ms},
        {"Escape again", {{}}, {kCan}, 100ms, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::StationFixture g;
        g.station.machine = 1;
        ScriptedReceiver receiver{g.port, {}};
        // Makes the receiver go on through its script after a CAN; these cases need a partner that
        // has not taken the cancel as the end.
        receiver.stopsAtCan = false;
        receiver.script(c.replies);
        for (int k = 0; k < c.escapes; ++k) {
            g.terminal.press(kEscapeKey);
        }
        g.driveA.write("ONE.DAT", Bytes{0x41});
        protocol::TransferFlags single;
        const auto start = g.clock.now();
        protocol::sendOneFile(g.station, {"ONE.DAT", g.dos.openRecords("ONE.DAT"), 1}, single,
                              &noReadFailure);

        // An ACK asks for nothing and gets no second CAN, while each NAK gets one: two NAKs make
        // three CANs in all.
        EXPECT_EQ(g.port.sent, c.sent);
        EXPECT_LT(g.clock.now() - start, c.most);
        EXPECT_THAT(g.row(20), StartsWith("Local ABORT detected "));
    }
}

TEST_F(SenderTest, EscapeDuringRepeatsIsSeenBeforeTheNextRepeat) {
    ScriptedReceiver receiver{f.port};
    receiver.script({{kNak}, {kNak}, {kAck}});
    // The key becomes available only when the second copy of block 1 has arrived. That copy is
    // refused as well, so the next frame would be a third copy; the CAN in its place shows that
    // the keyboard is looked at before each repeat.
    f.terminal.press(kEscapeKey, [&] { return receiver.frames.size() == 2; });
    send("TWO.DAT", "TWO.DAT", patterned(256));

    ASSERT_EQ(receiver.frames.size(), 3U);
    EXPECT_EQ(receiver.frames[0], receiver.frames[1]);
    EXPECT_EQ(receiver.frames[2], Bytes{kCan});
    EXPECT_THAT(f.row(20), StartsWith("Local ABORT detected "));
    EXPECT_TRUE(flags.abort);
}

// It is 79 characters long, so on an 80-column row exactly one blank follows it.
const std::string kFirstFrameNotice =
    "First frame refused - both ends must choose single file or batch, and one speed";

// A partner that refuses one frame again and again: after ten repeats row 16 names the likely
// cause of what is refused, and Escape between repeats leaves with CAN.
TEST(SenderCases, EscapeLeavesAPartnerThatKeepsRefusingAFrameNamedByTheNotice) {
    // The notice depends on what the line has already proved. A refusal of the very first frame
    // points to the settings of the two ends; after an accepted frame, or from the second file of
    // a batch on, the settings must have fitted, and noise is the likelier cause.
    struct Case {
        const char* where;
        bool batch;
        int position;                // in the batch
        std::size_t size;            // of the file
        // The refusals start at the frame with this index, so the number of replies here is also
        // the number of accepted frames before the refused one.
        std::vector<Bytes> replies;  // before the refusals start
        std::uint8_t refusal;
        std::uint8_t refusedFrameStart;
        std::string notice;
    };
    const std::string noisy = " - the line may be noisy";
    const std::string gone = " refused - the partner may have finished or left: Escape ends it";
    const std::vector<Case> cases = {
        {"the first block to a batch receiver",
         false,
         1,
         1,
         {},
         kNak,
         protocol::kSoh,
         kFirstFrameNotice},
        {"the first name frame to a single-file receiver",
         true,
         1,
         1,
         {},
         kNak,
         protocol::kStx,
         kFirstFrameNotice},
        {"the first block answered with garbage",
         false,
         1,
         1,
         {},
         0x58,
         protocol::kSoh,
         kFirstFrameNotice},
        {"a later block",
         false,
         1,
         200,
         {{kAck}},
         kNak,
         protocol::kSoh,
         "Block refused again and again" + noisy},
        {"the first block of a later file in a batch",
         true,
         2,
         1,
         {{kAck, kNak}},
         kNak,
         protocol::kSoh,
         "Block refused again and again" + noisy},
        {"a later name frame",
         true,
         2,
         1,
         {},
         kNak,
         protocol::kStx,
         "File name refused again and again" + noisy},
        {"EOT", false, 1, 1, {{kAck}}, kNak, kEot, "End of file" + gone},
    };
    // Must be at least 11: the notice first stands when the eleventh copy goes out, and one copy
    // more shows that it stays.
    constexpr std::size_t kRefused = 12;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        testing_support::StationFixture g;
        g.station.machine = 1;
        ScriptedReceiver receiver{g.port};
        receiver.script(c.replies);
        // Appended behind the case's own replies. A hundred is far more than the twelve needed, so
        // the partner never turns willing before Escape ends the transfer.
        receiver.script(std::vector<Bytes>(100, Bytes{c.refusal}));
        std::vector<std::string> noticeRow;
        receiver.onFrame = [&](const Bytes&) { noticeRow.push_back(g.row(16)); };
        g.terminal.press(kEscapeKey,
                         [&] { return receiver.frames.size() == c.replies.size() + kRefused; });
        g.driveA.write("ONE.DAT", Bytes(c.size, 0x41));
        protocol::TransferFlags caseFlags{c.batch, false};
        protocol::sendOneFile(g.station, {"ONE     .DAT", g.dos.openRecords("ONE.DAT"), c.position},
                              caseFlags, &noReadFailure);

        // The accepted frames, twelve copies of the refused one and the closing CAN.
        ASSERT_EQ(receiver.frames.size(), c.replies.size() + kRefused + 1);
        EXPECT_EQ(receiver.frames.back(), Bytes{kCan});
        const Bytes& refused = receiver.frames[c.replies.size()];
        EXPECT_EQ(refused.front(), c.refusedFrameStart);
        // The bound k + 1 leaves out the last frame, which is the CAN.
        for (std::size_t k = c.replies.size(); k + 1 < receiver.frames.size(); ++k) {
            EXPECT_EQ(receiver.frames[k], refused);
        }
        // The refused frame goes out the k-th time after k - 1 repeats; the notice stands from
        // the tenth repeat on.
        const std::size_t first = c.replies.size();
        const std::string shown = c.notice + std::string(80 - c.notice.size(), ' ');
        EXPECT_EQ(noticeRow[first + 9], std::string(80, ' '));
        EXPECT_EQ(noticeRow[first + 10], shown);
        // The notice is not wiped by the cancel: it still tells the operator why the transfer was
        // given up.
        EXPECT_EQ(g.row(16), shown);
        EXPECT_THAT(g.row(20), StartsWith("Local ABORT detected "));
        EXPECT_TRUE(caseFlags.abort);
    }
}

// A line that sends the frames back buries the partner's replies in them: the frame heard back
// names the echo at row 16 from the first refusal on, and the change a path made to it, if any.
// Replies that hold no frame name nothing so soon.
TEST(SenderCases, AFrameHeardBackNamesTheEchoAndWhatThePathChanged) {
    // The only 0Ah of the frame is data byte 5, at index 3 + 5 = 8. The check cannot be a second
    // one: 127 * 97 + 10 = 12329, which leaves 29h modulo 256. Replacing 0Ah in the copy therefore
    // changes one byte and leaves the check as it was.
    Bytes contents(128, 'a');
    contents[5] = 0x0A;
    const Bytes frame = testing_support::ScriptedSender::block(
        1, testing_support::ScriptedSender::blockOf(contents, 1));
    Bytes mapped = frame;
    std::replace(mapped.begin() + 1, mapped.end(), std::uint8_t{0x0A}, std::uint8_t{0x0D});
    // Takes the frame by value, so the original stays as it is for the comparison with what was
    // sent. The NAK at the end is the partner's real reply, behind the echo.
    const auto echoed = [](Bytes back) {
        back.insert(back.begin(), 0x33);  // a stray byte before it
        back.push_back(kNak);
        return back;
    };
    struct Case {
        const char* what;
        Bytes reply;
        std::string row16;
    };
    const std::vector<Case> cases = {
        {"as sent", echoed(frame), "Frames come back as sent - something on the line echoes them"},
        {"LF as CR", echoed(mapped),
         "Byte 0Ah arrives as 0Dh - something on the path changes bytes"},
        {"half a frame", Bytes(frame.begin(), frame.begin() + 60), ""},
        {"NAK", {kNak}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::StationFixture g;
        g.station.machine = 1;
        ScriptedReceiver receiver{g.port};
        receiver.script(std::vector<Bytes>(20, c.reply));
        // Four frames are only three repeats, well short of the ten that bring the ordinary
        // refusal notice. Text at row 16 can thus only come from the frame heard back.
        g.terminal.press(kEscapeKey, [&] { return receiver.frames.size() == 4; });
        g.driveA.write("ONE.DAT", contents);
        protocol::TransferFlags flags{false, false};
        protocol::sendOneFile(g.station, {"ONE     .DAT", g.dos.openRecords("ONE.DAT"), 1}, flags,
                              &noReadFailure);
        ASSERT_GE(receiver.frames.size(), 4U);
        EXPECT_EQ(receiver.frames[0], frame);
        const std::string row = g.row(16);
        // Cuts the trailing blanks. On a blank row find_last_not_of gives npos, and npos + 1 is 0,
        // so the result is the empty string that the last two cases expect.
        EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.row16);
        EXPECT_TRUE(flags.abort);
    }
}

// The end of a batch refused again and again: the partner may be gone, Escape leaves.
TEST_F(SenderTest, AnEndOfBatchKeptRefusedSaysThePartnerMayHaveLeft) {
    ScriptedReceiver receiver{f.port};
    receiver.script(std::vector<Bytes>(100, Bytes{kNak}));
    // The twelfth copy is past the tenth repeat, so the notice is already up when Escape is
    // pressed.
    f.terminal.press(kEscapeKey, [&] { return receiver.frames.size() == 12; });
    protocol::TransferFlags batchFlags{true, false};
    // Called without a file before it: the receiver's opening NAK serves as the request that the
    // end-of-batch frame waits for.
    protocol::endTheBatch(f.station, batchFlags);

    ASSERT_GE(receiver.frames.size(), 12U);
    EXPECT_EQ(receiver.frames.back(), Bytes{kCan});
    const std::string notice =
        "End of batch refused - the partner may have finished or left: Escape ends it";
    EXPECT_EQ(f.row(16), notice + std::string(80 - notice.size(), ' '));
    EXPECT_TRUE(batchFlags.abort);
}

TEST_F(SenderTest, RefusalNoticeGoesWhenTheFrameIsAccepted) {
    ScriptedReceiver receiver{f.port};
    // Ten refusals, then the willing default: the eleventh copy is accepted, just as the notice
    // has come up.
    receiver.script(std::vector<Bytes>(10, Bytes{kNak}));
    std::vector<std::string> noticeRow;
    receiver.onFrame = [&](const Bytes&) { noticeRow.push_back(f.row(16)); };
    send("TWO.DAT", "TWO.DAT", patterned(256));

    ASSERT_EQ(receiver.frames.size(), 13U);  // block 1 eleven times, block 2, EOT
    EXPECT_EQ(noticeRow[9], std::string(80, ' '));
    EXPECT_EQ(noticeRow[10], kFirstFrameNotice + std::string(1, ' '));
    EXPECT_EQ(noticeRow[11], std::string(80, ' '));  // block 2: the first was accepted
    EXPECT_EQ(f.row(16), std::string(80, ' '));
    // Withdrawing the notice does not touch the count: the ten repeats still show at the end of
    // the file.
    EXPECT_EQ(counterText(f.row(12)), "10");
    EXPECT_FALSE(flags.abort);
}

TEST_F(SenderTest, BlockNumbersWrapFrom255ToZero) {
    ScriptedReceiver receiver{f.port};
    send("BIG.DAT", "BIG.DAT", patterned(257 * 128));

    // 257 blocks and EOT. Frame index 255 is the 256th block: its number is 256 modulo 256 = 0,
    // with the complement 255, and the next one is 1. The counter on the screen does not wrap and
    // reaches 257.
    ASSERT_EQ(receiver.frames.size(), 258U);
    EXPECT_EQ(receiver.frames[254][1], 255);
    EXPECT_EQ(receiver.frames[255][1], 0);
    EXPECT_EQ(receiver.frames[255][2], 255);
    EXPECT_EQ(receiver.frames[256][1], 1);
    EXPECT_EQ(counterText(f.row(10)), "257");
}

TEST(SenderCases, StaleBytesAreDrainedBeforeTheFirstFileOnly) {
    struct Case {
        bool batch;
        int position;
        bool cancelled;
    };
    for (const auto& c : {Case{false, 1, false}, Case{true, 1, false}, Case{true, 2, true}}) {
        SCOPED_TRACE(testing::Message() << "batch " << c.batch << " position " << c.position);
        testing_support::StationFixture g;
        g.station.machine = 3;
        ScriptedReceiver receiver{g.port};
        // Already on the line when the sender starts. Before the first file it is stale and
        // dropped, and the transfer goes through; before the second file of a batch it belongs to
        // the running exchange and counts as the partner's cancel.
        g.port.receive(kCan);
        g.driveA.write("ONE.DAT", Bytes{1});
        protocol::TransferFlags batchFlags{c.batch, false};
        protocol::sendOneFile(g.station, {"ONE     .DAT", g.dos.openRecords("ONE.DAT"), c.position},
                              batchFlags, &noReadFailure);
        EXPECT_EQ(batchFlags.abort, c.cancelled);
    }
}

// A partner that cancelled just before this end looked, and asks no more, has gone: the wait
// for its NAK ends after two poll budgets instead of never. One that asks again is served.
TEST(SenderCases, ACancelLeftOnTheLineEndsTheWaitForAPartnerThatAsksNoMore) {
    struct Case {
        const char* what;
        bool batch;
        Bytes left;
        bool partnerAsks;
    };
    const std::vector<Case> cases = {
        {"CAN, single file", false, {kNak, kCan}, false},
        {"CAN and backspaces, batch", true, {kCan, kCan, 0x08, 0x08}, false},
        {"CAN, then the partner asks", false, {kCan}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::StationFixture g;
        g.station.machine = 1;
        // An empty opening is a partner that has left; the NAK is one that still waits and must be
        // served in spite of the CAN before it.
        ScriptedReceiver receiver{g.port, c.partnerAsks ? Bytes{kNak} : Bytes{}};
        g.port.receive(c.left);
        g.driveA.write("ONE.DAT", Bytes{1});
        protocol::TransferFlags batchFlags{c.batch, false};
        const auto start = g.clock.now();
        protocol::sendOneFile(g.station, {"ONE     .DAT", g.dos.openRecords("ONE.DAT"), 1},
                              batchFlags, &noReadFailure);

        EXPECT_EQ(batchFlags.abort, !c.partnerAsks);
        if (c.partnerAsks) {
            EXPECT_THAT(g.row(20), StartsWith("File ONE     .DAT transmitted "));
            continue;
        }
        // The lower limit matters as much as the upper one: ending sooner could leave behind a
        // partner that is about to ask again. The 20 ms above it allow for the steps in which the
        // clock is read.
        EXPECT_GE(g.clock.now() - start, 2 * g.station.pollBudget);
        EXPECT_LT(g.clock.now() - start, 2 * g.station.pollBudget + std::chrono::milliseconds(20));
        // No part of the file went out, only the sender's own CAN.
        EXPECT_EQ(receiver.frames, std::vector<Bytes>{Bytes{kCan}});
        EXPECT_THAT(g.row(20), StartsWith("Remote ABORT detected "));
    }
}

TEST_F(SenderTest, BatchFileGoesAfterItsNameAndTheBatchEndsAfterNak) {
    ScriptedReceiver receiver{f.port};
    std::vector<std::string> rows;
    receiver.onFrame = [&](const Bytes& frame) {
        // The end-of-batch frame begins with the same byte but is only 3 bytes long, so the length
        // keeps it from overwriting the rows. A repeated name frame does overwrite them; the rows
        // checked are those of its last copy.
        if (frame.front() == protocol::kStx && frame.size() == 15) {
            rows = {f.row(1), f.row(4), f.row(6)};
        }
    };
    // The first name frame is answered by a stray byte, the ACK of the file's EOT is followed
    // by a CAN and another byte before the NAK of the end of the batch.
    receiver.script({{0x41}, {kAck, kNak}, {kAck}, {kAck, kCan, 0x41, kNak}, {kNak}, {kAck}});
    // Has to be set before send, which otherwise would skip the name frame and start with the
    // block.
    flags.batch = true;
    send("A:DATA    .DAT", "DATA.DAT", {0x41});
    protocol::endTheBatch(f.station, flags);

    // The name travels as 8 + 3 characters padded with blanks, without the drive and the dot that
    // the screen shows.
    const Bytes name = testing_support::ScriptedSender::nameFrame("DATA    DAT");
    testing_support::ScriptedSender::Block record{};
    record[0] = 0x41;
    // Six sends for six scripted replies: the stray byte repeats the name, and the NAK repeats the
    // end-of-batch frame. The CAN before the last NAK ends nothing, because another byte follows
    // it and the partner then asks.
    EXPECT_EQ(f.port.sent, concat({name,
                                   name,
                                   testing_support::ScriptedSender::block(1, record),
                                   {kEot},
                                   {0x02, 0x25, 0x04},
                                   {0x02, 0x25, 0x04}}));
    ASSERT_EQ(rows.size(), 3U);
    // The row is checked over its full width: 23 + 27 + 19 + 5 + 6 = 80 columns.
    EXPECT_EQ(rows[0], std::string(23, ' ') + "TAVREN FILE TRANSFER SYSTEM" + std::string(19, ' ') +
                           "VB1.1" + std::string(6, ' '));
    EXPECT_THAT(rows[1], StartsWith("Transmit file to KAL TAMBREL "));
    EXPECT_THAT(rows[2], StartsWith("Sending filename .... "));
    EXPECT_THAT(f.row(6), StartsWith("Transmitting file A:DATA    .DAT to KAL TAMBREL" +
                                     std::string(3, ' ')));
    EXPECT_FALSE(flags.abort);
}

// Callers may call endTheBatch after sendOneFile without looking at the flags first; the partner
// has been told by CAN already, and a further frame would reach an end that has left.
TEST_F(SenderTest, EndTheBatchSendsNothingAfterAnAbort) {
    ScriptedReceiver receiver{f.port};
    flags.abort = true;
    protocol::endTheBatch(f.station, flags);
    EXPECT_TRUE(f.port.sent.empty());
}

TEST(SenderCases, EscapeLeavesASilentReplyWaitOnlyAfterTheSilence) {
    struct Case {
        const char* where;
        std::vector<Bytes> replies;
        std::size_t frames;   // sent before the partner falls silent
        std::size_t resends;  // of the last frame in the silence: EOT, whose ACK may be lost
    };
    // In the second case the EOT goes out once and three times more during the silence. In the
    // third the EOT is acknowledged, but the NAK that asks for the next frame does not come, so
    // the wait that Escape ends is the one in endTheBatch.
    const std::vector<Case> cases = {
        {"after a block frame", {{kAck, kNak}, {}}, 2, 0},
        {"after EOT", {{kAck, kNak}, {kAck}, {}, {}, {}, {}}, 3, 3},
        {"in end the batch", {{kAck, kNak}, {kAck}, {kAck}}, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        testing_support::StationFixture g;
        g.station.machine = 1;
        ScriptedReceiver receiver{g.port};
        receiver.script(c.replies);
        receiver.silentAfter = c.frames;
        std::chrono::steady_clock::time_point silentSince{};
        std::chrono::steady_clock::time_point cancelledAt{};
        receiver.onFrame = [&](const Bytes& frame) {
            // The exact count matters: the repeats of EOT raise it further and must not move the
            // start of the silence.
            if (receiver.frames.size() == c.frames) {
                silentSince = g.clock.now();
            }
            if (frame == Bytes{kCan}) {
                cancelledAt = g.clock.now();
            }
        };
        // The key is there from the start of the silence, so the time until the CAN is the
        // sender's own delay and not that of the key.
        g.terminal.press(kEscapeKey, [&] { return receiver.frames.size() >= c.frames; });
        g.driveA.write("ONE.DAT", Bytes{0x41});
        protocol::TransferFlags batchFlags{true, false};
        protocol::sendOneFile(g.station, {"ONE     .DAT", g.dos.openRecords("ONE.DAT"), 1},
                              batchFlags, &noReadFailure);
        // In the first two cases the transfer has already been aborted and this call adds nothing,
        // which lets all three share one path.
        protocol::endTheBatch(g.station, batchFlags);

        const auto waited = cancelledAt - silentSince;
        EXPECT_GE(waited, std::chrono::seconds(10));
        // Within a few clock readings (one every 64 polls of 100 us here) of the 10 s.
        EXPECT_LT(waited, std::chrono::milliseconds(10'020));
        // The frames before the silence, the repeats in it, and one CAN.
        ASSERT_EQ(receiver.frames.size(), c.frames + c.resends + 1);
        for (std::size_t k = c.frames; k < c.frames + c.resends; ++k) {
            EXPECT_EQ(receiver.frames[k], receiver.frames[c.frames - 1]);
        }
        EXPECT_EQ(receiver.frames.back(), Bytes{kCan});
        // The end message of the file, if there is one, is wiped first.
        EXPECT_EQ(g.row(20), "Local ABORT detected" + std::string(60, ' '));
        EXPECT_TRUE(batchFlags.abort);
    }
}

// One byte more fails before its first block, not after 32,767 of them.
TEST(SenderCases, TheLargestFileEndsCleanlyAndOneByteMoreFailsWithCode6) {
    // 4,194,176 bytes. One byte more would need block 32,768, which no longer fits a signed 16-bit
    // count.
    constexpr std::size_t kLargest = 32'767UL * 128;
    for (const std::size_t size : {kLargest, kLargest + 1}) {
        testing_support::StationFixture g;
        g.station.machine = 1;
        ScriptedReceiver receiver{g.port};
        std::size_t blocks = 0;
        // Adds 1 for a block frame and 0 for the EOT. Block numbers would not do as a count here,
        // since they wrap after 255.
        receiver.onFrame = [&](const Bytes& frame) { blocks += frame.front() == protocol::kSoh; };
        g.driveA.write("HUGE.DAT", Bytes(size, 0x20));
        lastReadFailure = 0;
        protocol::TransferFlags single;
        protocol::sendOneFile(g.station, {"HUGE.DAT", g.dos.openRecords("HUGE.DAT"), 1}, single,
                              &recordReadFailure);

        // A failed read is reported through the handler and its code; it does not set the abort
        // flag, so a caller has to watch both.
        EXPECT_FALSE(single.abort) << size;
        if (size == kLargest) {
            EXPECT_EQ(blocks, 32'767U);
            EXPECT_EQ(lastReadFailure, 0);
            EXPECT_EQ(receiver.frames.back(), Bytes{kEot});
            EXPECT_THAT(g.row(20), StartsWith("File HUGE.DAT transmitted"));
        } else {
            EXPECT_EQ(blocks, 0U);
            EXPECT_EQ(lastReadFailure, 6);
        }
    }
}

// A program that leaves on a signal owes the partner a CAN only while a transfer runs, and
// never waits for a transmitter that does not take it.
TEST_F(SenderTest, LeavingMidTransferSendsTheCanOnlyWhenTheLineTakesIt) {
    using protocol::TransferPhase;
    std::vector<TransferPhase> phases;
    ScriptedReceiver receiver{f.port};
    // Reads the phase in the middle of the transfer, when the partner has the frame but has not
    // answered it yet.
    receiver.onFrame = [&](const Bytes&) { phases.push_back(f.station.phase); };
    EXPECT_EQ(f.station.phase, TransferPhase::Idle);
    send("ONE.DAT", "ONE.DAT", {0x41});
    // The block and EOT, both before the last frame was answered.
    EXPECT_EQ(phases, (std::vector<TransferPhase>{TransferPhase::Running, TransferPhase::Running}));
    EXPECT_EQ(f.station.phase, TransferPhase::Settled);

    // The phase is set by hand, so each case tests leaveTransfer alone, without a transfer before
    // it. Of the four phases only Running owes a CAN, and a busy transmitter cancels even that,
    // since waiting for it could hold up the exit.
    struct Case {
        TransferPhase phase;
        bool busy;
        Bytes sent;
    };
    for (const Case& c :
         {Case{TransferPhase::Idle, false, {}}, Case{TransferPhase::Running, false, {kCan}},
          Case{TransferPhase::Running, true, {}}, Case{TransferPhase::Lingering, false, {}},
          Case{TransferPhase::Settled, false, {}}}) {
        testing_support::StationFixture g;
        g.port.transmitterBusy = c.busy;
        g.station.phase = c.phase;
        protocol::leaveTransfer(g.station);
        EXPECT_EQ(g.port.sent, c.sent) << static_cast<int>(c.phase) << c.busy;
        // Leaving this way writes no abort message; the row is as blank as before.
        EXPECT_EQ(g.row(20), std::string(80, ' '));
    }
}

}  // namespace
