#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <vector>

#include "host/line/host_line.h"
#include "host/services/host_time.h"

namespace host {

// The line a terminal program (picocom, minicom) hands to a transfer command it starts: read
// from one descriptor and written to another, standard input and output. The terminal program
// holds the port, so nothing is locked; a tty among them is made raw, at the rate found unless
// the rate set is to reach it, and each descriptor gets back the settings and the file status
// flags it had when the line is destroyed.
class StdioLine final : public HostLine {
  public:
    enum class Rate { AsFound, AsSet };

    // The time is read from `now`.
    StdioLine(int in, int out, Rate rate, Now now = monotonicNow());
    ~StdioLine() override;
    StdioLine(const StdioLine&) = delete;
    StdioLine& operator=(const StdioLine&) = delete;

    LineFormat initialFormat() const override { return initial_; }
    std::optional<ModemLines> initialModemLines() const override { return std::nullopt; }
    void setFormat(const LineFormat& format) noexcept override;
    // The modem lines are the terminal program's.
    void setModemLines(ModemLines) noexcept override {}
    void receive(RxQueue& into) override;
    void send(std::span<const std::uint8_t> bytes) noexcept override;
    int inputFd() const override { return open_ ? in_ : -1; }
    // Closed by the terminal program that started this one: it never comes back.
    LineState state() const override { return open_ ? LineState::Open : LineState::Lost; }
    std::string description() const override { return "standard input and output"; }

    // One descriptor as it was found.
    struct Found {
        int fd;
        int statusFlags;                  // -1 when they could not be read
        std::optional<termios> settings;  // a tty's, unless another descriptor has its device
    };

  private:
    Now now_;
    int in_;
    int out_;
    Rate rate_;
    std::vector<Found> found_;
    bool tty_ = false;
    LineFormat initial_;
    bool open_ = true;
};

}  // namespace host
