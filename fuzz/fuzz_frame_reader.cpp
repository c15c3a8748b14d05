// The frame reader with a partner that may send anything, and the receiver's judging of every
// complete block frame. Input: one byte for the first expected block number (so the turn from
// 255 to 0 is within reach), then a line script (harness/line_script.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "harness/check.h"
#include "harness/fuzz_line.h"
#include "harness/line_script.h"
#include "protocol/block_judging.h"
#include "protocol/control.h"
#include "protocol/frames.h"
#include "serial/frame_reader.h"
#include "support/fake_clock.h"

namespace {

using fuzzing::LineEvent;
using protocol::BlockVerdict;
using serial::FrameStatus;

constexpr auto kBudget = std::chrono::milliseconds{4};
constexpr std::size_t kBlockFrameSize = protocol::kBlockFrameSize;

// What one exchange must come to, worked out from the line script alone.
struct Expected {
    FrameStatus status = FrameStatus::Complete;
    bool sent = false;
    std::vector<std::uint8_t> bytes;  // taken off the line, in order
};

// The partner's script, all on the line at once, as the frame reader should meet it: a stall holds
// the transmitter through the next send wait, a silence ends with the next byte sent, a byte with
// an error bit set is left on the line, its error cleared by the look.
class ScriptModel {
  public:
    explicit ScriptModel(const std::vector<LineEvent>& script) {
        std::copy_if(script.begin(), script.end(), std::back_inserter(events_),
                     [](const LineEvent& event) { return event.kind != LineEvent::Kind::Join; });
    }

    Expected exchange() {
        Expected result;
        absorbStalls();
        // The send wait's look at the line status clears the error bits of a byte that is
        // already waiting, as an 8250's does.
        if (front(LineEvent::Kind::Byte)) {
            events_[next_].lineStatus = 0;
        }
        if (stalled_) {
            stalled_ = false;
            result.status = FrameStatus::CutShort;
            return result;
        }
        result.sent = true;
        absorbStalls();
        if (front(LineEvent::Kind::Silence)) {
            ++next_;
        }
        switch (take(result)) {
            case Take::Quiet:
                result.status = FrameStatus::NoReply;
                return result;
            case Take::Error:
                result.status = FrameStatus::LineError;
                return result;
            case Take::Byte:
                break;
        }
        switch (result.bytes[0]) {
            case protocol::kEot:
                result.status = FrameStatus::EndOfFile;
                return result;
            case protocol::kCan:
                result.status = FrameStatus::Cancelled;
                return result;
            case protocol::kSoh:
                result.status = rest(result, 132);
                return result;
            case protocol::kStx:
                break;
            default:
                result.status = FrameStatus::Unexpected;
                return result;
        }
        if ((result.status = rest(result, 1)) != FrameStatus::Complete) {
            return result;
        }
        switch (result.bytes[1]) {
            case protocol::kNameMark:
                result.status = rest(result, 13);
                return result;
            case protocol::kEndBatchMark:
                result.status = rest(result, 1);
                return result;
            default:
                result.status = FrameStatus::Unexpected;
                return result;
        }
    }

  private:
    enum class Take { Byte, Quiet, Error };

    bool front(LineEvent::Kind kind) const {
        return next_ < events_.size() && events_[next_].kind == kind;
    }
    void absorbStalls() {
        while (front(LineEvent::Kind::TransmitterStall)) {
            ++next_;
            stalled_ = true;
        }
    }
    Take take(Expected& result) {
        absorbStalls();
        if (!front(LineEvent::Kind::Byte)) {
            return Take::Quiet;
        }
        LineEvent& event = events_[next_];
        const bool error = (event.lineStatus & serial::kLsrErrors) != 0;
        event.lineStatus = 0;
        if (error) {
            return Take::Error;
        }
        result.bytes.push_back(event.value);
        ++next_;
        return Take::Byte;
    }
    // A frame that stops right after a CAN was left by a sender that cancelled in its middle.
    FrameStatus rest(Expected& result, int count) {
        for (int i = 0; i < count; ++i) {
            switch (take(result)) {
                case Take::Byte:
                    break;
                case Take::Quiet:
                    return result.bytes.back() == protocol::kCan ? FrameStatus::Cancelled
                                                                 : FrameStatus::CutShort;
                case Take::Error:
                    return FrameStatus::LineError;
            }
        }
        return FrameStatus::Complete;
    }

    std::vector<LineEvent> events_;
    std::size_t next_ = 0;
    bool stalled_ = false;
};

bool knownStatus(FrameStatus status) {
    switch (status) {
        case FrameStatus::Complete:
        case FrameStatus::NoReply:
        case FrameStatus::LineError:
        case FrameStatus::CutShort:
        case FrameStatus::EndOfFile:
        case FrameStatus::Cancelled:
        case FrameStatus::Unexpected:
            return true;
    }
    return false;
}

// The block-frame test and the order of judging, as the protocol states them; a 255 met
// while 0 is expected is the repeat of block 255 whose ACK was lost.
BlockVerdict verdictOf(std::span<const std::uint8_t, kBlockFrameSize> frame, int expected) {
    unsigned sum = 0;
    for (std::size_t i = 3; i <= 130; ++i) {
        sum += frame[i];
    }
    const bool whole =
        frame[1] + frame[2] == 255 && frame[132] == protocol::kNak && frame[131] == (sum & 0xFF);
    if (!whole) {
        return BlockVerdict::Bad;
    }
    const int n = frame[1];
    if (expected == 0 && n == 255) {
        return BlockVerdict::Repeat;
    }
    if (n > expected) {
        return BlockVerdict::Lost;
    }
    return n < expected ? BlockVerdict::Repeat : BlockVerdict::Good;
}

// The length the frame's first bytes give it, by the frame operations.
std::size_t frameLength(const serial::ReplyBuffer& buffer) {
    const auto afterFirst = protocol::bytesToFollow(buffer[0]);
    FUZZ_CHECK(afterFirst.has_value(), "a complete frame whose first byte has no length");
    if (buffer[0] != protocol::kStx) {
        return 1 + static_cast<std::size_t>(*afterFirst);
    }
    const auto afterSecond = protocol::bytesToFollow(buffer[0], buffer[1]);
    FUZZ_CHECK(afterSecond.has_value(), "a complete frame whose second byte has no length");
    return 2 + static_cast<std::size_t>(*afterSecond);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    int expected = data[0] + 1;  // 1..256
    const auto events = fuzzing::parseLineScript(std::span(data + 1, size - 1));

    testing_support::FakeClock clock;
    fuzzing::FuzzLine line(events, fuzzing::Pacing::AllAtOnce, clock, kBudget);
    ScriptModel model(events);

    serial::ReplyBuffer buffer;
    buffer.fill(0xA5);
    std::uint8_t reply = protocol::kNak;
    const std::size_t limit = 2 * events.size() + 8;
    for (std::size_t round = 0;; ++round) {
        FUZZ_CHECK(round < limit, "exchanges that make no progress through the script");
        const Expected want = model.exchange();
        buffer[0] = reply;
        const serial::ReplyBuffer before = buffer;
        const std::size_t sentBefore = line.sent().size();
        const std::size_t takenBefore = line.taken();

        const FrameStatus status = serial::exchange(line, clock, kBudget, buffer);

        FUZZ_CHECK(knownStatus(status), "a status that is none of the seven codes");
        FUZZ_CHECK(status == want.status, "a status other than the script gives");
        const std::size_t sent = line.sent().size() - sentBefore;
        FUZZ_CHECK(sent == (want.sent ? 1U : 0U), "not exactly one reply byte sent");
        if (sent == 1) {
            FUZZ_CHECK(line.sent().back() == reply, "a byte sent that was not the reply");
        }
        const std::size_t taken = line.taken() - takenBefore;
        FUZZ_CHECK(taken == want.bytes.size(), "bytes read past the frame or the ending byte");
        FUZZ_CHECK(taken <= kBlockFrameSize, "more than 133 bytes taken in one exchange");
        FUZZ_CHECK(std::equal(want.bytes.begin(), want.bytes.end(), buffer.begin()),
                   "the received bytes are not stored from offset 0 in order");
        FUZZ_CHECK(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(taken), buffer.end(),
                              before.begin() + static_cast<std::ptrdiff_t>(taken)),
                   "bytes after the last received byte changed");
        FUZZ_CHECK(line.emptyReads() == 0, "the data register read with no byte waiting");
        if (!want.sent) {
            line.endStall();
        }

        reply = protocol::kNak;
        if (status == FrameStatus::Complete) {
            FUZZ_CHECK(taken == frameLength(buffer), "a frame length other than its kind's");
            if (buffer[0] == protocol::kSoh) {
                const std::span<const std::uint8_t, kBlockFrameSize> frame(buffer.data(),
                                                                           kBlockFrameSize);
                if (expected == 256) {
                    expected = 0;
                }
                const BlockVerdict verdict = protocol::judgeBlock(frame, expected);
                FUZZ_CHECK(verdict == verdictOf(frame, expected), "a block judged wrongly");
                switch (verdict) {
                    case BlockVerdict::Good:
                        ++expected;
                        reply = protocol::kAck;
                        break;
                    case BlockVerdict::Repeat:
                        reply = protocol::kAck;
                        break;
                    case BlockVerdict::Bad:
                        break;
                    case BlockVerdict::Lost:
                        expected = 1;  // the receiver gives the file up; the next one starts at 1
                        break;
                }
            }
        }
        if (status == FrameStatus::NoReply && line.usedUp()) {
            return 0;
        }
    }
}
