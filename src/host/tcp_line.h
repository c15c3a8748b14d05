#pragma once

#include <string>

#include "host/fd_io.h"
#include "host/host_line.h"

namespace host {

// A raw TCP serial server (or an emulator's virtual port): bytes only, so the rate, format and
// modem lines written to the UART are kept there and go nowhere.
class TcpLine final : public HostLine {
  public:
    static constexpr int kConnectTimeoutMs = 10'000;

    // "HOST:PORT" (an IPv6 address in brackets). Throws Com1Error, or Interrupted when a signal
    // comes while it waits for the connection.
    explicit TcpLine(const std::string& address);

    LineFormat initialFormat() const override { return {}; }
    std::optional<ModemLines> initialModemLines() const override { return std::nullopt; }
    void setFormat(const LineFormat&) noexcept override {}
    void setModemLines(ModemLines) noexcept override {}
    void receive(std::deque<RxByte>& into) override;
    void send(std::span<const std::uint8_t> bytes) noexcept override;
    int inputFd() const override { return dead_ ? -1 : socket_.get(); }
    std::string description() const override { return "tcp:" + address_; }

  private:
    std::string address_;
    UniqueFd socket_;
    bool dead_ = false;
};

}  // namespace host
