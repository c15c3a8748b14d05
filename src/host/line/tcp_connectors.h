#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/line/fd_io.h"
#include "host/line/host_line.h"
#include "host/line/retry_timer.h"
#include "host/services/host_time.h"

namespace host {

struct TcpEndpoint {
    std::string host;
    std::string port;
};

// HOST and PORT of an address to dial (an IPv6 host in brackets), and of one to listen on
// (HOST 127.0.0.1 unless given). Throw Com1Error for a malformed address or a port outside
// 1-65535 (0-65535 to listen on: 0 takes a free port).
TcpEndpoint dialledEndpoint(const std::string& scheme, const std::string& address);
TcpEndpoint listeningEndpoint(const std::string& address);

// Where a TCP line's connection comes from, the first time and after it was lost.
class TcpConnector {
  public:
    virtual ~TcpConnector() = default;
    using time_point = std::chrono::steady_clock::time_point;

    // A new connection if one is ready at `now`, without waiting; empty otherwise.
    virtual posix::UniqueFd poll(time_point now) noexcept = 0;
    // When poll() next has something to do that waitFd() does not announce.
    virtual time_point nextAttempt() const { return time_point::max(); }
    // Readable when poll() may have one (a listening socket), or -1.
    virtual int waitFd() const = 0;
    // The line's state while it has no connection.
    virtual LineState whileDown() const = 0;
    virtual std::string description() const = 0;
    // Whether a newer connection may take the place of one that has sent nothing yet, and
    // that connection when one is waiting (empty otherwise).
    virtual bool takesNewer() const { return false; }
    virtual posix::UniqueFd newer() noexcept { return posix::UniqueFd(); }
};

// Dials HOST:PORT (an IPv6 address in brackets). The first connection is made at once, or
// Com1Error says why not; a lost one is dialled again about once a second, without waiting
// for the answer.
class TcpDialer final : public TcpConnector {
  public:
    static constexpr int kConnectTimeoutMs = 10'000;

    // `scheme` names the address in texts, e.g. "tcp:" or "rfc2217://"; the wait for the first
    // connection is timed by `now`. Throws Com1Error, or Interrupted when a signal comes while it
    // waits for the connection.
    TcpDialer(std::string scheme, const std::string& address, const Now& now = monotonicNow());

    // While a call is being made, its answer is looked for this often.
    static constexpr std::chrono::milliseconds kAnswerLook{50};

    posix::UniqueFd poll(time_point now) noexcept override;
    time_point nextAttempt() const override;
    int waitFd() const override { return -1; }
    LineState whileDown() const override { return LineState::Reconnecting; }
    std::string description() const override { return scheme_ + address_; }

  private:
    void startAttempt(time_point now) noexcept;

    std::string scheme_;
    std::string address_;
    std::string host_;
    std::string port_;
    posix::UniqueFd ready_;    // made, not yet taken
    posix::UniqueFd attempt_;  // connecting
    time_point attemptEnds_{};
    time_point nextLook_{};
    RetryTimer retry_;
};

// Takes one connection at a time from a listening socket, the oldest waiting; when it closes,
// the next one. A connection that has sent nothing yet does not keep the line: while the one
// held is silent, the newest connection waiting takes its place (and those before it are
// closed), so that a partner that reconnects, its old connection hung, gets in, and nobody
// holds the line by connecting and saying nothing.
class SocketListener : public TcpConnector {
  public:
    // Connections beyond the one held wait here, rather than have their calls dropped.
    static constexpr int kBacklog = 8;

    posix::UniqueFd poll(time_point now) noexcept override;
    int waitFd() const override { return socket_.get(); }
    LineState whileDown() const override { return LineState::Down; }
    bool takesNewer() const override { return true; }
    posix::UniqueFd newer() noexcept override;

  protected:
    posix::UniqueFd socket_;
};

// Listens on [HOST:]PORT (HOST 127.0.0.1 unless given); open to every user of the machine
// (and of the network, on another interface). Port 0 takes a free port, named in the
// description.
class TcpListener final : public SocketListener {
  public:
    // Throws Com1Error.
    explicit TcpListener(const std::string& address);

    std::string description() const override { return "tcp-listen:" + address_; }

  private:
    std::string address_;  // with the port bound
};

}  // namespace host
