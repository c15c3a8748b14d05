#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "serial/io_port.h"
#include "support/fake_clock.h"

namespace testing_support {

// Thrown when the program keeps polling a silent line far longer than any test needs.
struct LineExhausted {};

// An 8250 in memory whose far end is a test's scripted partner. Every byte the program writes
// to the transmit register goes to `sent` and to the partner; the partner answers with
// receive(). Empty polls of the line status move the fake clock on by `pollTick`.
class MemoryPort : public serial::IoPort {
  public:
    static constexpr long kPatience = 5'000'000;

    explicit MemoryPort(FakeClock* clock = nullptr) : clock_(clock) {}

    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;

    // Queues bytes for the program to read; `lineStatusErrors` marks the first of them with an
    // overrun, parity or framing error (bits 1 to 3 of the line status).
    void receive(const std::vector<std::uint8_t>& bytes, std::uint8_t lineStatusErrors = 0);
    void receive(std::uint8_t byte) { receive(std::vector<std::uint8_t>{byte}); }
    serial::LineTiming timing() const override { return lineTiming; }

    // Called with each byte the program sends.
    std::function<void(std::uint8_t)> partner;
    // Called on each empty poll of the line status, so a partner can act on silence.
    std::function<void()> onIdle;
    std::chrono::microseconds pollTick{100};
    // A transmitter that never empties: a line that does not take what is sent.
    bool transmitterBusy = false;
    // What the line is said to vouch for of its timing.
    serial::LineTiming lineTiming = serial::LineTiming::Unknown;

    std::vector<std::uint8_t> sent;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;  // every out(), in order
    std::size_t pending() const { return rx_.size(); }

    // Register contents, as the last writes left them.
    std::uint8_t lcr = 0x03, mcr = 0x00, ier = 0x00, divisorLow = 0x0C, divisorHigh = 0x00;

  private:
    struct RxByte {
        std::uint8_t value;
        std::uint8_t errors;
    };
    std::deque<RxByte> rx_;
    FakeClock* clock_;
    long idle_ = 0;
};

}  // namespace testing_support
