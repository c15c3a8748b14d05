#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "host/line/fd_io.h"
#include "host/line/host_line.h"
#include "host/line/line_drain.h"
#include "host/services/host_time.h"

namespace host {

// A new pseudo-terminal whose slave side a partner program opens as its serial line. While no
// partner has it open the line is silent and drops what is sent, as a cable without a machine
// at its end; a partner may come, go and come back at any time.
class PtyLine final : public HostLine {
  public:
    static constexpr std::chrono::milliseconds kPartnerCheck{50};

    // With a link, that path becomes a symbolic link to the slave side (an old symbolic link
    // there is replaced) and is removed again at the end. Throws Com1Error.
    // The time is read from `now`.
    explicit PtyLine(std::optional<std::filesystem::path> link = std::nullopt,
                     Now now = monotonicNow());
    ~PtyLine() override;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    LineFormat initialFormat() const override { return initial_; }
    std::optional<ModemLines> initialModemLines() const override { return std::nullopt; }
    void setFormat(const LineFormat& format) noexcept override;
    void setModemLines(ModemLines) noexcept override {}
    void receive(RxQueue& into) override;
    void send(std::span<const std::uint8_t> bytes) noexcept override;
    int inputFd() const override { return partner_ ? master_.get() : -1; }
    std::string description() const override;
    LineState state() const override { return partner_ ? LineState::Open : LineState::Down; }
    void keepUp(std::chrono::steady_clock::time_point now) noexcept override {
        lookForPartner(now);
    }
    std::chrono::steady_clock::time_point nextAttention() const override {
        return partner_ ? std::chrono::steady_clock::time_point::max() : nextCheck_;
    }

  private:
    // The master's poll events: POLLHUP while no partner has the slave side open.
    short masterEvents() const;
    // Whether a partner has come since the last look, looked at no more often than the check.
    void lookForPartner(std::chrono::steady_clock::time_point now) noexcept;
    void makeLink();
    // Returns once the partner has had time to take what was written, at the rate it was
    // written at.
    void letSentBytesGo() const noexcept;

    Now now_;
    posix::UniqueFd master_;
    std::string slavePath_;
    std::optional<std::filesystem::path> link_;
    LineFormat initial_;
    unsigned bitRate_ = 0;
    LineDrain drain_;
    bool partner_ = false;
    std::chrono::steady_clock::time_point nextCheck_{};
};

}  // namespace host
