#include "serial/frame_reader.h"

#include <cstddef>
#include <optional>

#include "serial/status_wait.h"

namespace serial {

namespace {

// The first bytes that decide a frame's length (the protocol layer sits above this one).
constexpr std::uint8_t kSoh = 0x01;
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kNameMark = 0x24;      // "$"
constexpr std::uint8_t kEndBatchMark = 0x25;  // "%"

constexpr std::size_t kBlockFrameRest = 132;
constexpr std::size_t kNameFrameRest = 13;
constexpr std::size_t kEndBatchFrameRest = 1;

enum class ByteResult { Stored, TimedOut, LineError };

// Polls the line status until `bit` shows; gives the register value that showed it, or nothing
// when the budget ran out.
std::optional<std::uint8_t> waitFor(IoPort& port, console::Clock& clock,
                                    std::chrono::milliseconds budget, std::uint8_t bit) {
    std::optional<console::Clock::time_point> start;
    return pollStatus(port, clock, bit, start,
                      [budget](auto elapsed) { return elapsed >= budget; });
}

// One received byte into buffer[offset]. A byte that arrived with a line error is left in the
// UART unread.
ByteResult readByte(IoPort& port, console::Clock& clock, std::chrono::milliseconds budget,
                    ReplyBuffer& buffer, std::size_t offset) {
    const auto status = waitFor(port, clock, budget, kLsrDataReady);
    if (!status) {
        return ByteResult::TimedOut;
    }
    if ((*status & kLsrErrors) != 0) {
        return ByteResult::LineError;
    }
    buffer[offset] = port.in(kData);
    return ByteResult::Stored;
}

// The bytes of a frame after its first one or two, each within its own budget.
FrameStatus readRest(IoPort& port, console::Clock& clock, std::chrono::milliseconds budget,
                     ReplyBuffer& buffer, std::size_t from, std::size_t count) {
    for (std::size_t offset = from; offset < from + count; ++offset) {
        switch (readByte(port, clock, budget, buffer, offset)) {
            case ByteResult::Stored:
                break;
            case ByteResult::TimedOut:
                return FrameStatus::CutShort;
            case ByteResult::LineError:
                return FrameStatus::LineError;
        }
    }
    return FrameStatus::Complete;
}

}  // namespace

FrameStatus exchange(IoPort& port, console::Clock& clock, std::chrono::milliseconds budget,
                     ReplyBuffer& buffer) {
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
            return readRest(port, clock, budget, buffer, 1, kBlockFrameRest);
        case kStx:
            break;
        default:
            return FrameStatus::Unexpected;
    }

    if (const auto status = readRest(port, clock, budget, buffer, 1, 1);
        status != FrameStatus::Complete) {
        return status;
    }
    switch (buffer[1]) {
        case kNameMark:
            return readRest(port, clock, budget, buffer, 2, kNameFrameRest);
        case kEndBatchMark:
            return readRest(port, clock, budget, buffer, 2, kEndBatchFrameRest);
        default:
            return FrameStatus::Unexpected;
    }
}

}  // namespace serial
