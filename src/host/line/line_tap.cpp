/*
 * Stands between the UART's side and the real line, passing calls through while counting and
 * tracing the bytes. New input is recognised by comparing the queue's size before and after the
 * inner receive, so that call may only append. The trace is optional, and its times count from the
 * tap's construction.
 */
#include "host/line/line_tap.h"

#include "serial/io_port.h"
#include "trace/speed_guess.h"
#include "wire/byte_time.h"
#include "wire/wire_format.h"

namespace host {

namespace {

trace::WireTrace::ByteTime byteTime(unsigned bitRate) {
    return trace::WireTrace::ByteTime{wire::byteSeconds(bitRate)};
}

}  // namespace

LineTap::LineTap(std::unique_ptr<HostLine> line, std::unique_ptr<trace::WireTrace> wireTrace,
                 console::Clock& clock)
    : line_(std::move(line)), trace_(std::move(wireTrace)), clock_(clock), start_(clock.now()) {
    // The trace's bursts are measured at the rate the line runs at.
    if (trace_) {
        trace_->setByteTime(byteTime(line_->initialFormat().bitRate));
    }
}

trace::Micros LineTap::sinceStart() {
    return std::chrono::duration_cast<trace::Micros>(clock_.now() - start_);
}

void LineTap::setFormat(const LineFormat& format) noexcept {
    // Kept even without a trace, because status() needs the rate to put the speed guess into
    // words.
    rateSet_ = format.bitRate;
    if (trace_) {
        trace_->setLineRate(format.bitRate);
    }
    line_->setFormat(format);
}

void LineTap::receive(RxQueue& into) {
    const std::size_t before = into.size();
    line_->receive(into);
    const std::size_t got = into.size() - before;
    bytesIn_ += got;
    // A reply misread at another speed arrives as a few bytes of its own; only the byte is
    // kept here, the guess is made when asked for.
    if (got > 0 && got <= trace::kLongestMisreadReply && into[before].value != wire::kAck &&
        into[before].value != wire::kNak) {
        loneByte_ = into[before].value;
    }
    if (!trace_) {
        return;
    }
    if (got == 0) {
        // A receive that brings nothing still gives the trace the time, provided it has something
        // due.
        if (trace_->dueAt() != trace::Micros::max()) {
            trace_->idle(sinceStart());
        }
        return;
    }
    // The member vector is reused, so its capacity survives from one receive to the next.
    received_.clear();
    for (std::size_t i = before; i < into.size(); ++i) {
        received_.push_back(into[i].value);
    }
    trace_->record(sinceStart(), "RX", received_);
}

void LineTap::send(std::span<const std::uint8_t> bytes) noexcept {
    // Counts what was handed over, even if the line beneath drops it.
    bytesOut_ += bytes.size();
    if (trace_) {
        // Recorded before the line gets the bytes, so the time is that of the request and not of a
        // write that may wait.
        trace_->record(sinceStart(), "TX", bytes);
    }
    line_->send(bytes);
}

void LineTap::note(std::string_view text) {
    if (trace_) {
        trace_->note(text);
    }
}

LineStatus LineTap::status() const {
    LineStatus status;
    status.address = line_->description();
    status.state = line_->state();
    status.lowLatency = line_->lowLatency();
    status.bytesIn = bytesIn_;
    status.bytesOut = bytesOut_;
    if (loneByte_) {
        status.speedGuess = trace::speedGuessWords(*loneByte_, rateSet_);
    }
    if (trace_ && trace_->failed()) {
        status.traceError = trace_->error();
    }
    return status;
}

}  // namespace host
