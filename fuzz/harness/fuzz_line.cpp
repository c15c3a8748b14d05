/*
 * Simulates a serial port over a queue of scripted partner events and a fake clock. in() answers
 * register reads from the front of the queue; out() records each sent byte and lets the partner go
 * on: with PerReply it moves the next turn from the script to the queue, with AllAtOnce it lifts a
 * silence at the front. Stalls are taken off before the queue's front is judged, so they never
 * hide the byte or silence behind them.
 */
#include "harness/fuzz_line.h"

#include <algorithm>

#include "harness/check.h"

namespace fuzzing {

namespace {

using Kind = LineEvent::Kind;

constexpr int kTicksPerBudget = 256;
// Longer than the rest of a frame, one wait that runs out and a send wait together.
constexpr int kStallBudgets = 6;
// Far beyond any wait the program makes; a loop that polls this long never ends.
constexpr long kQuietPollLimit = 10'000'000;

constexpr std::uint8_t kSoh = 0x01;
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kNameMark = 0x24;
constexpr std::uint8_t kEndBatchMark = 0x25;

// How long a turn that begins with these bytes is, as the frame lengths have it.
std::size_t turnLength(const std::vector<std::uint8_t>& bytes) {
    // The caller adds a byte before it asks, so bytes[0] exists. The answer may change as bytes
    // arrive: 02h alone gives 2, 02h 24h gives 15.
    if (bytes[0] == kSoh) {
        return 133;
    }
    if (bytes[0] != kStx) {
        return 1;
    }
    if (bytes.size() < 2) {
        return 2;
    }
    return bytes[1] == kNameMark ? 15 : bytes[1] == kEndBatchMark ? 3 : 2;
}

}  // namespace

// The script is held by reference and must outlive the line. A budget of 1000 ms gives a tick of
// 3906 microseconds and a stall of 6 seconds; the floor of one microsecond keeps the clock moving
// when the budget is zero.
FuzzLine::FuzzLine(const std::vector<LineEvent>& script, Pacing pacing,
                   testing_support::FakeClock& clock, std::chrono::milliseconds budget)
    : script_(script),
      pacing_(pacing),
      clock_(clock),
      tick_(std::max(std::chrono::microseconds{1},
                     std::chrono::microseconds(budget) / kTicksPerBudget)),
      stallLength_(std::chrono::microseconds(budget) * kStallBudgets) {
    // Counted over the whole script, so usedUp() stays false while PerReply still holds bytes
    // back.
    totalBytes_ = static_cast<std::size_t>(
        std::count_if(script.begin(), script.end(),
                      [](const LineEvent& event) { return event.kind == Kind::Byte; }));
    // Joins are left out because nothing takes one off the queue: it would block every byte behind
    // it. With PerReply the queue starts empty.
    if (pacing_ == Pacing::AllAtOnce) {
        std::copy_if(script.begin(), script.end(), std::back_inserter(line_),
                     [](const LineEvent& event) { return event.kind != Kind::Join; });
    }
}

bool FuzzLine::frontIs(Kind kind) const {
    return !line_.empty() && line_.front().kind == kind;
}

bool FuzzLine::scriptAt(Kind kind) const {
    return released_ < script_.size() && script_[released_].kind == kind;
}

void FuzzLine::releaseTurn() {
    std::vector<std::uint8_t> unit;
    while (released_ < script_.size()) {
        const LineEvent& event = script_[released_++];
        switch (event.kind) {
            case Kind::Silence:
                return;
            case Kind::Join:
                continue;  // a join counts only right after a whole unit
            case Kind::TransmitterStall:
                line_.push_back(event);
                continue;
            case Kind::Byte:
                line_.push_back(event);
                unit.push_back(event.value);
                // Asked again after each byte, as the second one can lengthen the unit. A silence
                // or the script's end can still cut it short.
                if (unit.size() < turnLength(unit)) {
                    continue;
                }
                if (!scriptAt(Kind::Join)) {
                    return;
                }
                ++released_;
                unit.clear();
                continue;
        }
    }
}

void FuzzLine::absorbStalls() {
    // Stalls in a row merge into one, timed from the first.
    while (frontIs(Kind::TransmitterStall)) {
        line_.pop_front();
        if (!stalled_) {
            stalled_ = true;
            stallStart_ = clock_.now();
        }
    }
    if (stalled_ && clock_.now() - stallStart_ >= stallLength_) {
        stalled_ = false;
    }
}

std::uint8_t FuzzLine::lineStatus() {
    absorbStalls();
    std::uint8_t status = serial::kLsrTransmitterIdle;
    if (!stalled_) {
        status |= serial::kLsrTransmitEmpty;
    }
    if (frontIs(Kind::Byte)) {
        status |= serial::kLsrDataReady | line_.front().lineStatus;
        // Reading the line status clears its error bits; the byte stays.
        line_.front().lineStatus = 0;
    }
    // A stalled transmitter moves the clock even with a byte waiting; otherwise a send wait would
    // not run out.
    if ((status & serial::kLsrDataReady) == 0 || stalled_) {
        clock_.advance(tick_);
        FUZZ_CHECK(++quietPolls_ < kQuietPollLimit, "the line status is polled without end");
    }
    return status;
}

std::uint8_t FuzzLine::in(std::uint16_t port) {
    ++accesses_;
    switch (port) {
        case serial::kLsr:
            return lineStatus();
        case serial::kData: {
            // With the divisor latch open this port is not the data register, so the waiting byte
            // stays.
            if ((lcr_ & serial::kLcrDlab) != 0) {
                return 0;
            }
            absorbStalls();
            if (!frontIs(Kind::Byte)) {
                ++emptyReads_;
                return 0;
            }
            ++taken_;
            const std::uint8_t value = line_.front().value;
            line_.pop_front();
            return value;
        }
        case serial::kLcr:
            return lcr_;
        default:
            return 0;
    }
}

void FuzzLine::out(std::uint16_t port, std::uint8_t value) {
    ++accesses_;
    if (port == serial::kLcr) {
        lcr_ = value;
        return;
    }
    if (port != serial::kData || (lcr_ & serial::kLcrDlab) != 0) {
        return;
    }
    sent_.push_back(value);
    quietPolls_ = 0;
    if (pacing_ == Pacing::PerReply) {
        releaseTurn();
        return;
    }
    // A stall in front of the silence must go first, or this send would not lift the silence.
    absorbStalls();
    if (frontIs(Kind::Silence)) {
        line_.pop_front();
    }
}

}  // namespace fuzzing
