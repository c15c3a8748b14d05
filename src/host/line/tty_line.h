#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "host/line/fd_io.h"
#include "host/line/host_line.h"
#include "host/line/line_drain.h"
#include "host/line/line_identity.h"
#include "host/line/low_latency.h"
#include "host/line/parity_marks.h"
#include "host/line/port_lock.h"
#include "host/line/retry_timer.h"
#include "host/services/host_time.h"

namespace host {

// A serial device, or the slave side of a pseudo-terminal, opened for this program alone (UUCP
// lock file, flock, TIOCEXCL), kept raw, and with a USB adapter's low-latency mode and a
// UART's one-byte receive trigger asked for.
// A device that hangs up or vanishes (an adapter unplugged) is opened again at the same path
// about once a second, with the same settings, and locked again, but only when the path leads
// to the same line again (LineIdentity); a bare pseudo-terminal is lost for good. Destroying it
// restores the settings, modem lines, serial flags and receive trigger it found and releases
// the locks.
class TtyLine final : public HostLine {
  public:
    static constexpr const char* kLockDirectory = "/var/lock";

    // Throws Com1Error naming the device and the reason. The serial flags are the driver's
    // unless a test gives its own; the time is read from `now`.
    explicit TtyLine(
        const std::string& path,
        std::unique_ptr<SerialFlags> serialFlags = std::make_unique<DeviceSerialFlags>(),
        Now now = monotonicNow());
    ~TtyLine() override;
    TtyLine(const TtyLine&) = delete;
    TtyLine& operator=(const TtyLine&) = delete;

    LineFormat initialFormat() const override { return initial_; }
    std::optional<ModemLines> initialModemLines() const override;
    void setFormat(const LineFormat& format) noexcept override;
    void setModemLines(ModemLines lines) noexcept override;
    void receive(RxQueue& into) override;
    void send(std::span<const std::uint8_t> bytes) noexcept override;
    int inputFd() const override { return fd_.get(); }
    std::string description() const override { return path_; }
    LineState state() const override;
    std::optional<bool> lowLatency() const override { return lowLatency_; }
    void keepUp(std::chrono::steady_clock::time_point now) noexcept override;
    std::chrono::steady_clock::time_point nextAttention() const override;
    // A serial device runs at the rate set; a pseudo-terminal at whatever pace its other side
    // keeps.
    serial::LineTiming timing() const override;

  private:
    // Takes the locks of the device the path leads to and opens it; throws OpenError when it
    // does not open, NotTheLine when a lost line's path leads to another line, Com1Error when
    // it is not a serial line or another program has it, and then holds nothing.
    void openLocked();
    // Raw at the format and modem lines set, low latency asked for.
    void prepare() noexcept;
    void lose() noexcept;
    // Returns once what was written has crossed the line at the rate it was written at.
    void letSentBytesGo() noexcept;
    // Bits for the next delivered byte when the driver counted an overrun since the last read.
    std::uint8_t overrunSinceLastRead();

    Now now_;
    std::string path_;
    std::optional<UucpLock> uucpLock_;
    std::optional<LineIdentity> identity_;  // of the device last opened
    bool lostForGood_ = false;
    posix::UniqueFd fd_;  // empty while the device is lost
    termios original_{};
    std::optional<int> originalModemBits_;
    std::unique_ptr<SerialFlags> serialFlags_;
    // The serial flags to put back, when low latency was switched on for this open.
    std::optional<int> originalSerialFlags_;
    std::optional<bool> lowLatency_;  // as the driver had it after this open asked for it
    // The UART's receive trigger to put back, once lowered; a hang-up leaves it as set.
    std::optional<int> originalTrigger_;
    LineFormat initial_;
    LineFormat format_;
    std::optional<ModemLines> modemLines_;  // as last set by the program
    std::uint8_t markedErrorBits_;
    MarkDecoder decoder_;
    std::optional<long> overruns_;
    RetryTimer retry_;
    LineDrain drain_;
    bool readSinceKeepUp_ = false;
};

}  // namespace host
