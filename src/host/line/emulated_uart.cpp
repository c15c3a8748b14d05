#include "host/line/emulated_uart.h"
#include "wire/byte_time.h"

#include <algorithm>

namespace host {

namespace {

constexpr std::uint8_t kIerMask = 0x0F;
constexpr std::uint8_t kMcrMask = 0x1F;

std::uint8_t mcrOf(ModemLines lines) {
    return static_cast<std::uint8_t>((lines.dtr ? serial::kMcrDtr : 0) |
                                     (lines.rts ? serial::kMcrRts : 0));
}

}  // namespace

EmulatedUart::EmulatedUart(HostLine& line, Waiter& waiter, console::Clock& clock)
    : line_(line),
      waiter_(waiter),
      clock_(clock),
      applied_(line.initialFormat()),
      // A line without modem lines is taken as one whose DTR and RTS are on.
      modemLines_(line.initialModemLines().value_or(ModemLines{})),
      hook_(waiter.addBeforeBlock([this] { beforeBlock(); })),
      attention_(waiter.addDeadline([this] {
          return lookAgain_ ? std::chrono::steady_clock::time_point::min() : line_.nextAttention();
      })) {
    lcr_ = lcrOf(applied_);
    const std::uint16_t divisor = divisorForRate(applied_.bitRate);
    divisorLow_ = static_cast<std::uint8_t>(divisor & 0xFF);
    divisorHigh_ = static_cast<std::uint8_t>(divisor >> 8);
    mcr_ = mcrOf(modemLines_);
    transmit_.reserve(kMaxBatch);
    received_.reserve(2 * kReceiveChunk);
}

EmulatedUart::~EmulatedUart() {
    flush();
}

void EmulatedUart::beforeBlock() {
    flush();
    const int fd = line_.inputFd();
    const LineState state = line_.state();
    line_.keepUp(clock_.now());
    // A line that came back or went has another descriptor to wait on, and a new state to
    // show: the program looks at it before it sleeps.
    lookAgain_ = line_.inputFd() != fd || line_.state() != state;
    blocked_ = true;
}

std::uint8_t EmulatedUart::in(std::uint16_t port) {
    // Two reads in a row: the program has stopped writing and waits for the line. A status
    // read right after a write is send directly looking at the transmitter.
    const LastAccess before = last_;
    const bool waiting = before == LastAccess::Read || before == LastAccess::QuietStatus;
    const bool justSent = waiting && flush();
    last_ = LastAccess::Read;
    switch (port) {
        case serial::kData:
            return dlab() ? divisorLow_ : receiveBuffer();
        case serial::kIer:
            return dlab() ? divisorHigh_ : ier_;
        case serial::kLcr:
            return lcr_;
        case serial::kMcr:
            return mcr_;
        case serial::kLsr:
            return lineStatus(before, justSent);
        default:
            return 0xFF;
    }
}

void EmulatedUart::out(std::uint16_t port, std::uint8_t value) {
    last_ = LastAccess::Write;
    switch (port) {
        case serial::kData:
            if (dlab()) {
                divisorLow_ = value;
                divisorWritten_ = true;
                return;
            }
            last_ = LastAccess::Transmit;
            transmit_.push_back(value);
            if (transmit_.size() >= kMaxBatch) {
                flush();
            }
            return;
        case serial::kIer:
            if (dlab()) {
                divisorHigh_ = value;
                divisorWritten_ = true;
            } else {
                ier_ = value & kIerMask;
            }
            return;
        case serial::kLcr:
            lcr_ = value;
            // The divisor takes effect as DLAB is cleared, so that the line never runs at a
            // half-written one.
            if (!dlab()) {
                applyFormat();
            }
            return;
        case serial::kMcr:
            setModemControl(value);
            return;
        default:
            return;
    }
}

bool EmulatedUart::flush() noexcept {
    if (transmit_.empty()) {
        return false;
    }
    line_.send(transmit_);
    transmit_.clear();
    return true;
}

std::uint16_t EmulatedUart::divisor() const {
    return static_cast<std::uint16_t>(divisorHigh_ << 8 | divisorLow_);
}

std::uint8_t EmulatedUart::lineStatus(LastAccess before, bool justSent) {
    const bool waiting = before == LastAccess::Read || before == LastAccess::QuietStatus;
    const bool afterTransmit = before == LastAccess::Transmit;
    const bool quietBefore = before == LastAccess::QuietStatus;
    // Whether the host line is read for this status read, with nothing received held:
    //   after                                  read?  why
    //   a byte to the transmit register, held  no     send directly looks at the transmitter
    //   a write whose bytes went out already   yes    a drain after a CAN must see the answer
    //   this read sent the program's bytes     no     the answer cannot be there yet: block
    //   an empty status read                   once   then after each block of the waiter,
    //                                                 which wakes as soon as a byte comes
    //   anything else                          yes
    // and never in the byte time after the program took the last byte it had: nothing more
    // can have come so soon on a real line, and the program is about to send.
    const bool look =
        (!afterTransmit || transmit_.empty()) && !justSent && (!quietBefore || blocked_);
    if (received_.empty() && look && !justEmptied()) {
        fetch();
    }
    std::uint8_t status = serial::kLsrTransmitEmpty | serial::kLsrTransmitterIdle;
    if (received_.empty()) {
        if (!afterTransmit) {
            last_ = LastAccess::QuietStatus;
        }
        // A line that died, or a pseudo-terminal without a partner, has no descriptor to wait
        // on.
        if (justSent) {
            waiter_.awaitAnswer(line_.inputFd());
        } else if (waiting) {
            waiter_.emptyPoll(line_.inputFd());
        }
        return status;
    }
    waiter_.gotInput();
    // As on the chip, reading the status clears the error bits; the byte stays.
    auto& next = received_.front();
    status |= serial::kLsrDataReady | next.errors;
    next.errors = 0;
    return status;
}

std::uint8_t EmulatedUart::receiveBuffer() {
    if (received_.empty()) {
        fetch();
    }
    if (!received_.empty()) {
        lastReceived_ = received_.front().value;
        received_.pop_front();
        if (received_.empty()) {
            emptied_ = clock_.now();
        }
    }
    return lastReceived_;
}

std::size_t EmulatedUart::takeReceived(std::span<std::uint8_t> into) {
    if (dlab()) {
        return 0;
    }
    std::size_t count = 0;
    while (count < into.size() && count < received_.size() && received_[count].errors == 0) {
        into[count] = received_[count].value;
        ++count;
    }
    if (count == 0) {
        return 0;
    }
    received_.dropFront(count);
    lastReceived_ = into[count - 1];
    if (received_.empty()) {
        emptied_ = clock_.now();
    }
    last_ = LastAccess::Read;
    waiter_.gotInput();
    return count;
}

bool EmulatedUart::justEmptied() {
    const auto byteTime = std::chrono::duration_cast<std::chrono::microseconds>(
        wire::wireTime(1, std::max(applied_.bitRate, 1U)));
    return !blocked_ && emptied_ && clock_.now() - *emptied_ < byteTime;
}

void EmulatedUart::fetch() {
    blocked_ = false;
    // A host line reads at most a chunk at once; while a chunk came, more may be waiting, and
    // a drain must see all that has been received.
    for (;;) {
        const std::size_t before = received_.size();
        line_.receive(received_);
        if (received_.size() - before < kReceiveChunk / kLargestMarkGrowth) {
            return;
        }
    }
}

void EmulatedUart::applyFormat() {
    const LineFormat format = formatOfRegisters(lcr_, divisor());
    if (divisorWritten_) {
        programmedRate_ = format.bitRate;
        divisorWritten_ = false;
    }
    if (format == applied_) {
        return;
    }
    // What is queued goes out at the old rate.
    flush();
    line_.setFormat(format);
    applied_ = format;
}

void EmulatedUart::setModemControl(std::uint8_t value) {
    mcr_ = value & kMcrMask;
    const ModemLines lines{.dtr = (value & serial::kMcrDtr) != 0,
                           .rts = (value & serial::kMcrRts) != 0};
    if (lines == modemLines_) {
        return;
    }
    flush();
    line_.setModemLines(lines);
    modemLines_ = lines;
}

}  // namespace host
