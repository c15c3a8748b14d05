#include "serial/frame_reader.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "serial/status_wait.h"
#include "wire/wire_format.h"

namespace serial {

namespace {

using wire::kCan;
using wire::kEndBatchMark;
using wire::kEot;
using wire::kNameMark;
using wire::kSoh;
using wire::kStx;

// What follows the byte or two that decide a frame's length.
constexpr std::size_t kBlockFrameRest = wire::kBlockFrameSize - 1;
constexpr std::size_t kNameFrameRest = wire::kNameFrameSize - 2;
constexpr std::size_t kEndBatchFrameRest = wire::kEndBatchFrameSize - 2;

enum class ByteResult { Stored, TimedOut, LineError };

// Polls the line status until `bit` shows; gives the register value that showed it, or nothing
// when the wait ran out. The status is read once more at its end: a host that was busy
// elsewhere for the whole wait has not missed a byte that came meanwhile.
std::optional<std::uint8_t> waitFor(IoPort& port, console::Clock& clock,
                                    std::chrono::microseconds wait, std::uint8_t bit) {
    std::optional<console::Clock::time_point> start;
    return pollStatus(port, clock, bit, start, wait,
                      [&port, bit] { return (port.in(kLsr)&bit) == 0; });
}

// One received byte into buffer[offset], waited for at most `wait`. A byte that arrived with a
// line error is left in the UART unread.
ByteResult readByte(IoPort& port, console::Clock& clock, std::chrono::microseconds wait,
                    ReplyBuffer& buffer, std::size_t offset) {
    const auto status = waitFor(port, clock, wait, kLsrDataReady);
    if (!status) {
        return ByteResult::TimedOut;
    }
    if ((*status & kLsrErrors) != 0) {
        return ByteResult::LineError;
    }
    buffer[offset] = port.in(kData);
    return ByteResult::Stored;
}

// The bytes of a frame after its first one or two, each within its own budget; what the port
// already holds is taken in one step. A frame that stops right after a CAN was cut short by a
// sender that left in its middle and cancelled.
FrameStatus readRest(IoPort& port, console::Clock& clock, std::chrono::microseconds wait,
                     ReplyBuffer& buffer, std::size_t from, std::size_t count) {
    const std::size_t end = from + count;
    for (std::size_t offset = from; offset < end;) {
        offset += port.takeReceived(std::span(buffer).subspan(offset, end - offset));
        if (offset == end) {
            break;
        }
        switch (readByte(port, clock, wait, buffer, offset)) {
            case ByteResult::Stored:
                ++offset;
                break;
            case ByteResult::TimedOut:
                return buffer[offset - 1] == kCan ? FrameStatus::Cancelled : FrameStatus::CutShort;
            case ByteResult::LineError:
                return FrameStatus::LineError;
        }
    }
    return FrameStatus::Complete;
}

}  // namespace

FrameStatus exchange(IoPort& port, console::Clock& clock, std::chrono::milliseconds budget,
                     ReplyBuffer& buffer, std::optional<std::chrono::microseconds> longestPause) {
    // The first byte keeps the whole budget; the bytes after it, what the line allows.
    const std::chrono::microseconds rest =
        longestPause ? std::min<std::chrono::microseconds>(*longestPause, budget) : budget;
    if (!waitFor(port, clock, budget, kLsrTransmitEmpty)) {
        return FrameStatus::CutShort;
    }
    port.out(kData, buffer[0]);

    switch (readByte(port, clock, budget, buffer, 0)) {
        case ByteResult::Stored:
            break;
        case ByteResult::TimedOut:
            return FrameStatus::NoReply;
        case ByteResult::LineError:
            return FrameStatus::LineError;
    }

    switch (buffer[0]) {
        case kEot:
            return FrameStatus::EndOfFile;
        case kCan:
            return FrameStatus::Cancelled;
        case kSoh:
            return readRest(port, clock, rest, buffer, 1, kBlockFrameRest);
        case kStx:
            break;
        default:
            return FrameStatus::Unexpected;
    }

    if (const auto status = readRest(port, clock, rest, buffer, 1, 1);
        status != FrameStatus::Complete) {
        return status;
    }
    switch (buffer[1]) {
        case kNameMark:
            return readRest(port, clock, rest, buffer, 2, kNameFrameRest);
        case kEndBatchMark:
            return readRest(port, clock, rest, buffer, 2, kEndBatchFrameRest);
        default:
            return FrameStatus::Unexpected;
    }
}

}  // namespace serial
