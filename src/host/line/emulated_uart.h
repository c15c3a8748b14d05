#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/clock.h"
#include "host/line/host_line.h"
#include "host/services/waiter.h"
#include "serial/io_port.h"

namespace host {

// COM1's 8250 as the program sees it, over a host line. Rate and format written to the divisor
// and LCR become the line's settings, DTR and RTS in the MCR its modem lines; the line status
// shows received bytes with their errors and an always-free transmitter. Bytes written to the
// transmit register are collected and reach the line in one write when the program starts to
// wait: at a status read that follows another read with no write between, before the waiter
// blocks or sleeps, and at the end. The line, the waiter and the clock must outlive the UART.
class EmulatedUart final : public serial::IoPort {
  public:
    static constexpr std::size_t kMaxBatch = 4096;

    EmulatedUart(HostLine& line, Waiter& waiter, console::Clock& clock);
    ~EmulatedUart() override;
    EmulatedUart(const EmulatedUart&) = delete;
    EmulatedUart& operator=(const EmulatedUart&) = delete;

    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;
    std::size_t takeReceived(std::span<std::uint8_t> into) override;
    serial::LineTiming timing() const override { return line_.timing(); }
    // Sends what the transmit register collected; true when there was something.
    bool flush() noexcept;
    // The rate of the divisor the program last wrote, once the divisor latch was closed; 0
    // until the program sets one (a snapshot only reads it).
    unsigned programmedRate() const { return programmedRate_; }

  private:
    // What the program did last to the registers: the UART tells from it whether the program
    // sends (a status read right after a byte went to the transmit register) or waits (two
    // reads in a row).
    enum class LastAccess {
        Write,        // a register other than the transmit register was written
        Transmit,     // a byte was written to the transmit register
        Read,         // a register was read
        QuietStatus,  // the line status was read and showed nothing received
    };

    bool dlab() const { return (lcr_ & serial::kLcrDlab) != 0; }
    std::uint16_t divisor() const;
    std::uint8_t lineStatus(LastAccess before, bool justSent);
    std::uint8_t receiveBuffer();
    void fetch();
    bool justEmptied();
    void applyFormat();
    void setModemControl(std::uint8_t value);
    void beforeBlock();

    HostLine& line_;
    Waiter& waiter_;
    console::Clock& clock_;
    std::uint8_t lcr_;
    std::uint8_t divisorLow_;
    std::uint8_t divisorHigh_;
    std::uint8_t ier_ = 0;
    std::uint8_t mcr_;
    LineFormat applied_;
    bool divisorWritten_ = false;
    unsigned programmedRate_ = 0;
    ModemLines modemLines_;
    RxQueue received_;
    std::uint8_t lastReceived_ = 0;
    std::vector<std::uint8_t> transmit_;
    LastAccess last_ = LastAccess::Read;
    // The waiter blocked since the line was last looked at.
    bool blocked_ = false;
    // The line's descriptor or state changed as it was kept up.
    bool lookAgain_ = false;
    // When the program read the last byte that had been received.
    std::optional<console::Clock::time_point> emptied_;
    // Last, so that they are taken off before the rest goes.
    Waiter::Hook hook_;
    Waiter::Hook attention_;
};

}  // namespace host
