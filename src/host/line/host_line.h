#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/line/line_format.h"
#include "host/line/line_status.h"
#include "host/line/rx_queue.h"
#include "serial/io_port.h"

namespace host {

struct ModemLines {
    bool dtr = true;
    bool rts = true;

    bool operator==(const ModemLines&) const = default;
};

// The most that one receive() reads from the host at once. The error marks of a tty take up to
// three bytes for one received byte, so a chunk gives no fewer than a third as many bytes.
inline constexpr std::size_t kReceiveChunk = 4096;
inline constexpr std::size_t kLargestMarkGrowth = 3;

// A byte line of the host (a tty, a pseudo-terminal, a socket) beneath the emulated UART.
// A line that fails goes quiet, as a pulled cable: it delivers nothing and drops what is sent,
// until it is back; none of its operations throws. Its status is what it saw when it was last
// used or kept up, which is at least every few milliseconds while the program waits.
class HostLine {
  public:
    virtual ~HostLine() = default;

    // How the line was set when it was opened.
    virtual LineFormat initialFormat() const = 0;
    // Empty for a line without modem control lines.
    virtual std::optional<ModemLines> initialModemLines() const = 0;

    virtual void setFormat(const LineFormat& format) noexcept = 0;
    virtual void setModemLines(ModemLines lines) noexcept = 0;
    // Appends what has arrived, without waiting.
    virtual void receive(RxQueue& into) = 0;
    virtual void send(std::span<const std::uint8_t> bytes) noexcept = 0;
    // Readable when input arrives (or, on a line waiting for a connection, when one comes); -1
    // while there is nothing to wait for.
    virtual int inputFd() const = 0;
    // The device or address, e.g. "/dev/ttyUSB0" or "tcp:host:2000".
    virtual std::string description() const = 0;
    // A line that can tell more (a reconnecting line, a remote port that refused the rate)
    // says so here; by default a line is down once it has nothing to wait on.
    virtual LineState state() const { return inputFd() < 0 ? LineState::Down : LineState::Open; }
    // A serial device's low-latency mode while the program holds it (on, or off where the
    // driver refused it); empty for a line whose driver has no such mode.
    virtual std::optional<bool> lowLatency() const { return std::nullopt; }
    // Called whenever the program is about to block: a line that is not open tries to come
    // back when its time has come, without waiting.
    virtual void keepUp(std::chrono::steady_clock::time_point /*now*/) noexcept {}
    // When keepUp() next has something to do that no input announces (an attempt to come
    // back, a look for a partner); time_point::max() for nothing.
    virtual std::chrono::steady_clock::time_point nextAttention() const {
        return std::chrono::steady_clock::time_point::max();
    }
    // What the line vouches for of its timing; nothing by default.
    virtual serial::LineTiming timing() const { return serial::LineTiming::Unknown; }
    // Its timing when the user vouches that its far end keeps the rate set: a frame's bytes
    // back to back, unless the line's own way may bunch or hold them (a network).
    virtual serial::LineTiming pacedTiming() const { return serial::LineTiming::BackToBack; }
};

}  // namespace host
