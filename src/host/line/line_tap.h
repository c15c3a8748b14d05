#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "console/clock.h"
#include "host/line/host_line.h"
#include "trace/wire_trace.h"

namespace host {

// A host line with a tap on it: counts the bytes each way, for the status line, and writes
// every byte to the wire trace when there is one ("TX " sent, "RX "
// received).
class LineTap final : public HostLine {
  public:
    // `wireTrace` may be null; the trace's times are read from `clock`, which must outlive
    // the tap.
    LineTap(std::unique_ptr<HostLine> line, std::unique_ptr<trace::WireTrace> wireTrace,
            console::Clock& clock);

    LineFormat initialFormat() const override { return line_->initialFormat(); }
    std::optional<ModemLines> initialModemLines() const override {
        return line_->initialModemLines();
    }
    void setFormat(const LineFormat& format) noexcept override;
    void setModemLines(ModemLines lines) noexcept override { line_->setModemLines(lines); }
    void receive(RxQueue& into) override;
    void send(std::span<const std::uint8_t> bytes) noexcept override;
    int inputFd() const override { return line_->inputFd(); }
    std::string description() const override { return line_->description(); }
    LineState state() const override { return line_->state(); }
    std::optional<bool> lowLatency() const override { return line_->lowLatency(); }
    void keepUp(std::chrono::steady_clock::time_point now) noexcept override { line_->keepUp(now); }
    std::chrono::steady_clock::time_point nextAttention() const override {
        return line_->nextAttention();
    }

    serial::LineTiming timing() const override {
        return paced_ ? line_->pacedTiming() : line_->timing();
    }
    serial::LineTiming pacedTiming() const override { return line_->pacedTiming(); }
    // The user vouches that the line's far end keeps the rate set (--paced-line).
    void vouchPaced() { paced_ = true; }

    LineStatus status() const;
    // A note in the wire trace, when there is one.
    void note(std::string_view text);

  private:
    trace::Micros sinceStart();

    std::unique_ptr<HostLine> line_;
    std::unique_ptr<trace::WireTrace> trace_;
    console::Clock& clock_;
    console::Clock::time_point start_;
    std::uint64_t bytesIn_ = 0;
    std::uint64_t bytesOut_ = 0;
    unsigned rateSet_ = 0;
    std::optional<std::uint8_t> loneByte_;  // the last short arrival that was no reply
    std::vector<std::uint8_t> received_;    // the bytes of one receive(), for the trace
    bool paced_ = false;
};

}  // namespace host
