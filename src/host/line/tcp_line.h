#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/line/fd_io.h"
#include "host/line/host_line.h"
#include "host/line/tcp_connectors.h"
#include "host/line/telnet_com_port.h"

namespace host {

// A serial line over a stream socket: a raw TCP serial server or an emulator's virtual port,
// over TCP or a Unix-domain socket (bytes only, so the rate, format and modem lines written to
// the UART are kept there and go nowhere), or a remote serial port spoken to with telnet's
// COM-PORT-OPTION, which sets the remote port's rate and format. A connection that closes is a
// pulled cable until the connector has a new one; each new connection is given the line's
// settings again. While a listener's connection has sent nothing, the line looks for a newer
// one to take its place.
class TcpLine final : public HostLine {
  public:
    enum class Framing { Raw, TelnetComPort };
    // How long a server may take to answer the COM-PORT-OPTION before it counts as refused.
    static constexpr std::chrono::seconds kOptionAnswer{3};
    // While the connection held has sent nothing, a newer one is looked for this often.
    static constexpr std::chrono::milliseconds kNewerLook{200};

    // Tries to connect at once; the time is read from `now`.
    TcpLine(std::unique_ptr<TcpConnector> connector, Framing framing, Now now = monotonicNow());

    LineFormat initialFormat() const override { return {}; }
    std::optional<ModemLines> initialModemLines() const override { return std::nullopt; }
    void setFormat(const LineFormat& format) noexcept override;
    void setModemLines(ModemLines) noexcept override {}
    void receive(RxQueue& into) override;
    void send(std::span<const std::uint8_t> bytes) noexcept override;
    int inputFd() const override { return socket_ ? socket_.get() : connector_->waitFd(); }
    std::string description() const override { return connector_->description(); }
    LineState state() const override;
    void keepUp(std::chrono::steady_clock::time_point now) noexcept override;
    std::chrono::steady_clock::time_point nextAttention() const override;
    // Behind a network even a port at its rate gives bytes bunched or held; and a remote port
    // that took the rate may still be a pseudo-terminal that does not keep it.
    serial::LineTiming pacedTiming() const override { return serial::LineTiming::RateKept; }

  private:
    void take(posix::UniqueFd connection, std::chrono::steady_clock::time_point now) noexcept;
    void sendWire() noexcept;
    bool silent() const { return socket_ && !heard_ && connector_->takesNewer(); }

    Now now_;
    std::unique_ptr<TcpConnector> connector_;
    std::optional<TelnetComPort> telnet_;
    posix::UniqueFd socket_;  // empty while there is no connection
    // Until then a server that has not answered the COM-PORT-OPTION may still do so.
    std::chrono::steady_clock::time_point answerDue_{};
    bool unanswered_ = false;
    bool readSinceKeepUp_ = false;
    bool heard_ = false;  // the connection has sent a byte
    std::chrono::steady_clock::time_point nextNewerLook_{};
    std::vector<std::uint8_t> wire_;
};

}  // namespace host
