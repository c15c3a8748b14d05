#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "protocol/control.h"
#include "protocol/sender.h"
#include "serial/io_port.h"
#include "support/station_fixture.h"
#include "support/wire.h"

using ::testing::StartsWith;

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using protocol::kAck;
using protocol::kCan;
using protocol::kEot;
using protocol::kNak;
using protocol::kSoh;
using protocol::kStx;

void noReadFailure(protocol::Station&, files::Handle, int code) {
    ADD_FAILURE() << "record read failed with code " << code;
}

// One byte of a reply, `after` the frame it answers has gone out.
struct Timed {
    std::chrono::microseconds after;
    std::uint8_t byte;
};
using Reply = std::vector<Timed>;

// A receiving end behind a line at 9600 bit/s: the frames leave the program at once, and each
// reply byte comes when its time after the frame has passed, as a paced line hands it on. The
// first NAK comes at the first empty poll, and another after each second of silence; after the
// scripted replies it answers as a willing receiver (ACK, and a NAK too after a name frame and
// EOT). It has ended, and stays silent, after a reply that ends with CAN and after `answers`
// frames.
class PacedReceiver {
  public:
    static constexpr auto kPaced = 140ms;  // a block frame and its reply byte at 9600 bit/s

    PacedReceiver(testing_support::MemoryPort& port, testing_support::FakeClock& clock,
                  std::vector<Reply> replies)
        : port_(port), clock_(clock), replies_(replies.begin(), replies.end()) {
        port_.partner = [this](std::uint8_t byte) { take(byte); };
        port_.onIdle = [this] { deliver(); };
        due_.push_back({clock_.now(), kNak});
    }

    std::vector<Bytes> frames;
    std::size_t answers = SIZE_MAX;
    // It asks again after a silence only until it has had this many frames: then it has ended,
    // and only answers frames.
    std::size_t asksUntil = SIZE_MAX;

  private:
    struct Due {
        std::chrono::steady_clock::time_point at;
        std::uint8_t byte;
    };

    void take(std::uint8_t byte) {
        current_.push_back(byte);
        if (!testing_support::frameComplete(current_)) {
            return;
        }
        frames.push_back(current_);
        current_.clear();
        lastHeard_ = clock_.now();
        if (ended_ || frames.size() > answers) {
            ended_ = true;
            return;
        }
        Reply reply = defaultReply(frames.back());
        if (!replies_.empty()) {
            reply = replies_.front();
            replies_.pop_front();
        }
        const auto now = clock_.now();
        for (const Timed& t : reply) {
            due_.push_back({now + t.after, t.byte});
        }
        ended_ = !reply.empty() && reply.back().byte == kCan;
    }

    void deliver() {
        const auto now = clock_.now();
        if (frames.size() < asksUntil && !ended_ && due_.empty() && now - lastHeard_ >= kBudget) {
            due_.push_back({now, kNak});
            lastHeard_ = now;
        }
        while (!due_.empty() && due_.front().at <= now) {
            port_.receive(due_.front().byte);
            due_.pop_front();
        }
    }

    static Reply defaultReply(const Bytes& frame) {
        const bool asksAgain =
            frame.front() == kEot || (frame.front() == kStx && frame[1] == protocol::kNameMark);
        if (frame.front() == kCan) {
            return {};
        }
        Reply reply{{frame.size() == 133 ? kPaced : 5ms, kAck}};
        if (asksAgain) {
            reply.push_back({reply.front().after + 30ms, kNak});
        }
        return reply;
    }

    testing_support::MemoryPort& port_;
    testing_support::FakeClock& clock_;
    std::deque<Reply> replies_;
    std::deque<Due> due_;
    Bytes current_;
    std::chrono::steady_clock::time_point lastHeard_{};
    bool ended_ = false;
    static constexpr auto kBudget = 1s;
};

// What went out, frame by frame: the block numbers, 0 for EOT, -1 for a name frame, -2 for the
// end-of-batch frame, -24 for CAN.
std::vector<int> framesSent(const std::vector<Bytes>& frames) {
    std::vector<int> sent;
    for (const auto& frame : frames) {
        switch (frame.front()) {
            case kSoh:
                sent.push_back(frame[1]);
                break;
            case kStx:
                sent.push_back(frame[1] == protocol::kNameMark ? -1 : -2);
                break;
            case kEot:
                sent.push_back(0);
                break;
            default:
                sent.push_back(-frame.front());
        }
    }
    return sent;
}

const Reply kPacedAck{{PacedReceiver::kPaced, kAck}};

// ONE.DAT (one block) sent to `receiver`, then the end of the batch when it is one; the flags
// as the sender left them.
protocol::TransferFlags sendOneBlock(testing_support::StationFixture& g, bool batch) {
    g.driveA.write("ONE.DAT", Bytes(100, 0x33));
    protocol::TransferFlags flags{batch, false};
    protocol::sendOneFile(g.station, {"ONE     .DAT", g.dos.openRecords("ONE.DAT"), 1}, flags,
                          &noReadFailure);
    if (batch) {
        protocol::endTheBatch(g.station, flags);
    }
    return flags;
}

// A partner's cancel ends the transfer whenever it comes: while the frame is still going out on
// a line whose replies have shown its rate, in the settle after a NAK, or right behind an ACK,
// before the next frame goes out, or right behind noise. A burst of noise that begins with CAN
// while the frame goes out is no cancel, nor is one that has a CAN in it where a reply may come.
TEST(SenderOnAPacedLine, APartnersCancelEndsTheTransferWheneverItComes) {
    struct Case {
        const char* what;
        std::vector<Reply> replies;
        std::vector<int> sent;
        bool cancelled;
    };
    const std::vector<Case> cases = {
        {"CAN while the fourth frame goes out",
         {kPacedAck, kPacedAck, kPacedAck, {{50ms, kCan}}},
         {1, 2, 3, 4, -24},
         true},
        {"CAN just after a NAK", {{{PacedReceiver::kPaced, kNak}, {150ms, kCan}}}, {1, -24}, true},
        {"CAN right behind an ACK",
         {{{PacedReceiver::kPaced, kAck}, {PacedReceiver::kPaced, kCan}}},
         {1, -24},
         true},
        {"CAN right behind noise that came while the fourth frame went out",
         {kPacedAck,
          kPacedAck,
          kPacedAck,
          {{122ms, 0x66}, {123ms, 0x5B}, {125ms, 0x77}, {126ms, kCan}}},
         {1, 2, 3, 4, -24},
         true},
        // Its CAN falls where the reply may come: taken for a cancel, the sender would leave a
        // partner that goes on waiting.
        {"noise across the end of the fourth frame, a CAN in it",
         {kPacedAck,
          kPacedAck,
          kPacedAck,
          {{122ms, 0x66},
           {123ms, 0x5B},
           {125ms, 0x77},
           {126ms, kCan},
           {127ms, 0xDD},
           {140ms, kAck}}},
         {1, 2, 3, 4, 5, 0},
         false},
        {"noise that begins with CAN while the fourth frame goes out",
         {kPacedAck,
          kPacedAck,
          kPacedAck,
          {{50ms, kCan}, {51ms, 0x41}, {52ms, 0x7E}, {140ms, kAck}}},
         {1, 2, 3, 4, 5, 0},
         false},
    };
    for (const auto& c : cases) {
        testing_support::StationFixture g;
        g.station.machine = 1;
        g.station.pollBudget = 1000ms;
        PacedReceiver receiver{g.port, g.clock, c.replies};
        g.driveA.write("FIVE.DAT", Bytes(5 * 128, 0x33));
        protocol::TransferFlags single;
        protocol::sendOneFile(g.station, {"FIVE.DAT", g.dos.openRecords("FIVE.DAT"), 1}, single,
                              &noReadFailure);

        EXPECT_EQ(framesSent(receiver.frames), c.sent) << c.what;
        EXPECT_EQ(single.abort, c.cancelled) << c.what;
        if (c.cancelled) {
            EXPECT_THAT(g.row(20), StartsWith("Remote ABORT detected")) << c.what;
        }
    }
}

// A doubled NAK comes while the next frame is still going out and is taken for its reply; the
// real reply, ACK, follows within the settle. Dropped there, it would leave the last frame of
// a file or of a batch to be sent again to a partner that has ended.
TEST(SenderOnAPacedLine, AnAckBehindADoubledNakAnswersTheFrame) {
    struct Case {
        const char* what;
        bool batch;
        std::vector<Reply> replies;
        std::vector<int> sent;
        std::size_t answers;  // then the partner has ended
    };
    const Reply doubledNakThenAck{{1ms, kNak}, {5ms, kAck}};
    const std::vector<Case> cases = {
        {"the end-of-batch frame",
         true,
         {{{5ms, kAck}, {30ms, kNak}},
          kPacedAck,
          {{5ms, kAck}, {35ms, kNak}, {36ms, kNak}},
          {{5ms, kAck}}},
         {-1, 1, 0, -2},
         4},
        {"EOT", false, {kPacedAck, doubledNakThenAck}, {1, 0}, 2},
    };
    for (const auto& c : cases) {
        testing_support::StationFixture g;
        g.station.machine = 1;
        g.station.pollBudget = 1000ms;
        PacedReceiver receiver{g.port, g.clock, c.replies};
        receiver.answers = c.answers;
        const protocol::TransferFlags flags = sendOneBlock(g, c.batch);

        EXPECT_EQ(framesSent(receiver.frames), c.sent) << c.what;
        EXPECT_FALSE(flags.abort) << c.what;
    }
}

// The end of a file or of a batch is as robust as its blocks. Its ACK lost on the way to a
// partner that has ended, with no NAK to come: the frame goes again after a silence. A partner
// that cancels there, where CAN is no cancel, and then stays silent has gone.
TEST(SenderOnAPacedLine, TheEndOfAFileOrBatchEndsBothEnds) {
    struct Case {
        const char* what;
        bool batch;
        std::vector<Reply> replies;
        std::vector<int> sent;
        bool cancelled;
        std::size_t asksUntil;
    };
    const Reply nameAck{{5ms, kAck}, {30ms, kNak}};
    const std::vector<Case> cases = {
        {"the ACK to EOT lost", false, {kPacedAck, {}}, {1, 0, 0}, false, 2},
        {"the ACK to the end-of-batch frame lost",
         true,
         {nameAck, kPacedAck, {{5ms, kAck}, {35ms, kNak}}, {}},
         {-1, 1, 0, -2, -2},
         false,
         4},
        {"CAN in reply to EOT", false, {kPacedAck, {{5ms, kCan}}}, {1, 0, 0, -24}, true, 2},
        {"CAN in place of the NAK that asks for the end of the batch",
         true,
         {nameAck, kPacedAck, {{5ms, kAck}, {35ms, kCan}}},
         {-1, 1, 0, -24},
         true,
         3},
    };
    for (const auto& c : cases) {
        testing_support::StationFixture g;
        g.station.machine = 1;
        g.station.pollBudget = 1000ms;
        PacedReceiver receiver{g.port, g.clock, c.replies};
        receiver.asksUntil = c.asksUntil;
        const protocol::TransferFlags flags = sendOneBlock(g, c.batch);

        EXPECT_EQ(framesSent(receiver.frames), c.sent) << c.what;
        EXPECT_EQ(flags.abort, c.cancelled) << c.what;
        if (c.cancelled) {
            EXPECT_THAT(g.row(20), StartsWith("Remote ABORT detected")) << c.what;
        }
    }
}

// FIVE.DAT (five blocks) sent, single file, to `receiver` on a line that vouches for its rate or
// not; the flags as the sender left them.
protocol::TransferFlags sendFive(testing_support::StationFixture& g, serial::LineTiming timing) {
    g.port.lineTiming = timing;
    g.driveA.write("FIVE.DAT", Bytes(5 * 128, 0x33));
    protocol::TransferFlags single;
    protocol::sendOneFile(g.station, {"FIVE.DAT", g.dos.openRecords("FIVE.DAT"), 1}, single,
                          &noReadFailure);
    return single;
}

// On a line that vouches for its rate, a stray byte from the receiving side while a block goes
// out answers nothing from the first block on, however late the partner's ACKs come; taken for
// the reply, it would send the block twice and count every later ACK against the wrong one.
TEST(SenderOnAPacedLine, AStrayByteWhileABlockGoesOutNeverAnswersIt) {
    struct Case {
        const char* what;
        std::vector<Reply> replies;
    };
    const Reply stray{{62ms, 0x41}, {PacedReceiver::kPaced, kAck}};
    const Reply slow{{200ms, kAck}};
    const Reply slowStray{{62ms, 0x41}, {250ms, kAck}};
    const Reply verySlow{{2s, kAck}};
    const std::vector<Case> cases = {
        {"60 bytes into block 2", {kPacedAck, stray}},
        {"in block 1", {stray}},
        {"a slow partner, in block 4", {slow, {{150ms, kAck}}, slow, slowStray}},
        {"a partner 2 s late, in block 3", {verySlow, verySlow, {{62ms, 0x41}, {2s, kAck}}}},
        {"a NAK while block 2 goes out",
         {kPacedAck, {{30ms, kNak}, {PacedReceiver::kPaced, kAck}}}},
    };
    for (const auto timing : {serial::LineTiming::BackToBack, serial::LineTiming::RateKept}) {
        for (const auto& c : cases) {
            testing_support::StationFixture g;
            g.station.machine = 1;
            g.station.pollBudget = 3000ms;
            PacedReceiver receiver{g.port, g.clock, c.replies};
            const protocol::TransferFlags flags = sendFive(g, timing);

            EXPECT_EQ(framesSent(receiver.frames), (std::vector<int>{1, 2, 3, 4, 5, 0})) << c.what;
            EXPECT_FALSE(flags.abort) << c.what;
        }
    }
}

// A CAN is never thrown away: dropped as too early, with other bytes behind it, in the settle
// after a NAK or before the next frame went out, it ends the wait as the partner's cancel when
// nothing else comes within two poll budgets.
TEST(SenderOnAPacedLine, ACanDroppedWithOtherBytesEndsTheWaitWhenTheLineStaysSilent) {
    struct Case {
        const char* what;
        serial::LineTiming timing;
        std::vector<Reply> replies;
        std::vector<int> sent;
    };
    const Reply ackThenCan{{PacedReceiver::kPaced, kAck}, {PacedReceiver::kPaced + 1ms, kCan}};
    const std::vector<Case> cases = {
        {"ACK and CAN back to back after block 3",
         serial::LineTiming::BackToBack,
         {kPacedAck, kPacedAck, ackThenCan},
         {1, 2, 3, 4, -24}},
        {"the same on a line that vouches for nothing",
         serial::LineTiming::Unknown,
         {kPacedAck, kPacedAck, ackThenCan},
         {1, 2, 3, 4, -24}},
        {"CAN among noise after a NAK",
         serial::LineTiming::BackToBack,
         {kPacedAck,
          {{PacedReceiver::kPaced, kNak},
           {PacedReceiver::kPaced + 2ms, 0x41},
           {PacedReceiver::kPaced + 3ms, kCan},
           {PacedReceiver::kPaced + 4ms, 0x42}}},
         {1, 2, 2, -24}},
    };
    for (const auto& c : cases) {
        testing_support::StationFixture g;
        g.station.machine = 1;
        g.station.pollBudget = 1000ms;
        PacedReceiver receiver{g.port, g.clock, c.replies};
        receiver.asksUntil = 0;
        receiver.answers = c.sent.size() - 2;
        const auto start = g.clock.now();
        const protocol::TransferFlags flags = sendFive(g, c.timing);

        EXPECT_EQ(framesSent(receiver.frames), c.sent) << c.what;
        EXPECT_TRUE(flags.abort) << c.what;
        EXPECT_THAT(g.row(20), StartsWith("Remote ABORT detected")) << c.what;
        EXPECT_LT(g.clock.now() - start, 10s) << c.what;
    }
}

// A line that vouches for its rate but runs faster (a virtual serial port): every prompt ACK is
// dropped as early and the partner asks again after its wait. Twice in a row is enough: the
// line is judged by its replies from then on, in this file and the next, and the file goes
// through.
TEST(SenderOnAPacedLine, ALineFasterThanTheRateItVouchesForIsDoubtedAfterTwoFrames) {
    testing_support::StationFixture g;
    g.station.machine = 1;
    g.station.pollBudget = 1000ms;
    PacedReceiver receiver{g.port, g.clock, std::vector<Reply>(20, Reply{{5ms, kAck}})};
    const protocol::TransferFlags flags = sendFive(g, serial::LineTiming::BackToBack);

    EXPECT_EQ(framesSent(receiver.frames), (std::vector<int>{1, 1, 1, 2, 3, 4, 5, 0}));
    EXPECT_FALSE(flags.abort);
    EXPECT_TRUE(g.station.rateDoubted);

    // The next file on that line is judged by its replies from its first frame.
    PacedReceiver next{g.port, g.clock, std::vector<Reply>(20, Reply{{5ms, kAck}})};
    g.driveA.write("AGAIN.DAT", Bytes(2 * 128, 0x44));
    protocol::TransferFlags again;
    protocol::sendOneFile(g.station, {"AGAIN.DAT", g.dos.openRecords("AGAIN.DAT"), 1}, again,
                          &noReadFailure);
    EXPECT_EQ(framesSent(next.frames), (std::vector<int>{1, 2, 0}));
    EXPECT_FALSE(again.abort);
}

}  // namespace
