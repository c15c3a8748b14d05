#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "host/fd_io.h"
#include "host/host_line.h"
#include "host/parity_marks.h"
#include "host/port_lock.h"

namespace host {

// A serial device, or the slave side of a pseudo-terminal, opened for this program alone (UUCP
// lock file, flock, TIOCEXCL) and kept raw. Destroying it restores the settings and modem
// lines it found and releases the locks.
class TtyLine final : public HostLine {
  public:
    static constexpr const char* kLockDirectory = "/var/lock";

    // Throws Com1Error naming the device and the reason.
    explicit TtyLine(const std::string& path);
    ~TtyLine() override;
    TtyLine(const TtyLine&) = delete;
    TtyLine& operator=(const TtyLine&) = delete;

    LineFormat initialFormat() const override { return initial_; }
    std::optional<ModemLines> initialModemLines() const override;
    void setFormat(const LineFormat& format) noexcept override;
    void setModemLines(ModemLines lines) noexcept override;
    void receive(std::deque<RxByte>& into) override;
    void send(std::span<const std::uint8_t> bytes) noexcept override;
    int inputFd() const override { return dead_ ? -1 : fd_.get(); }
    std::string description() const override { return path_; }

  private:
    // Bits for the next delivered byte when the driver counted an overrun since the last read.
    std::uint8_t overrunSinceLastRead();

    std::string path_;
    std::optional<UucpLock> uucpLock_;
    UniqueFd fd_;
    termios original_{};
    std::optional<int> originalModemBits_;
    LineFormat initial_;
    std::uint8_t markedErrorBits_;
    MarkDecoder decoder_;
    std::optional<long> overruns_;
    bool dead_ = false;
};

}  // namespace host
