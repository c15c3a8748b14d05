/*
 * Runs a serial line over whatever connection the connector supplies, either as plain bytes or
 * through the telnet layer. keepUp() drives it: it notices a dead connection, asks for another and
 * opens the telnet talk afresh on the new one. An empty socket_ is the mark of being disconnected,
 * and a closed read or a failed write gets there by dropping the socket. Telnet output is gathered
 * in wire_ and flushed by sendWire().
 */
#include "host/line/tcp_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <utility>

namespace host {

TcpLine::TcpLine(std::unique_ptr<TcpConnector> connector, Framing framing,
                 std::chrono::steady_clock::time_point now)
    : connector_(std::move(connector)) {
    if (framing == Framing::TelnetComPort) {
        telnet_.emplace();
    }
    // telnet_ has to be in place before this, as a connection may be taken at once and its options
    // opened on it.
    keepUp(now);
}

void TcpLine::keepUp(std::chrono::steady_clock::time_point now) noexcept {
    // A connection that closes while nobody reads it (at a menu) is seen to go, too; one that
    // was read since is watched by the waiter's block, and its next read tells.
    if (socket_ && !std::exchange(readSinceKeepUp_, false) &&
        hungUp(socket_.get(), FdKind::Socket)) {
        // With the socket dropped here, the connector is asked for a new one in this same call.
        socket_ = posix::UniqueFd();
    }
    if (socket_) {
        unanswered_ = telnet_ && !telnet_->answered() && now >= answerDue_;
        return;
    }
    socket_ = connector_->poll(now);
    if (!socket_) {
        return;
    }
    // Every flushed batch is a frame or a reply; let it go at once.
    const int on = 1;
    ::setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    answerDue_ = now + kOptionAnswer;
    unanswered_ = false;
    if (telnet_) {
        telnet_->start(wire_);
        sendWire();
    }
}

LineState TcpLine::state() const {
    if (!socket_) {
        return connector_->whileDown();
    }
    // unanswered_ is as old as the last keepUp(), so the telnet layer is asked again: an answer
    // read since then counts immediately.
    const bool unanswered = unanswered_ && !telnet_->answered();
    return telnet_ && (telnet_->refused() || unanswered) ? LineState::SpeedRefused
                                                         : LineState::Open;
}

std::chrono::steady_clock::time_point TcpLine::nextAttention() const {
    if (!socket_) {
        return connector_->nextAttempt();
    }
    // Once keepUp() has noted the missing answer, the deadline is no longer reported; being past,
    // it would wake the caller without pause.
    const bool answerPending = telnet_ && !telnet_->answered() && !unanswered_;
    return answerPending ? answerDue_ : std::chrono::steady_clock::time_point::max();
}

void TcpLine::setFormat(const LineFormat& format) noexcept {
    if (telnet_) {
        // Without a connection sendWire() discards these bytes, but the telnet layer keeps the
        // format and sends it when the next server agrees to the option.
        telnet_->setFormat(format, wire_);
        sendWire();
    }
}

void TcpLine::receive(RxQueue& into) {
    if (!socket_) {
        return;
    }
    if (!telnet_) {
        const bool closed = receivePlain(socket_.get(), into) == ReadOutcome::Closed;
        readSinceKeepUp_ = !closed;
        if (closed) {
            socket_ = posix::UniqueFd();
        }
        return;
    }
    std::array<std::uint8_t, 4096> buffer;
    const auto result = readAvailable(socket_.get(), buffer);
    readSinceKeepUp_ = result.outcome != ReadOutcome::Closed;
    if (result.outcome == ReadOutcome::Closed) {
        socket_ = posix::UniqueFd();
        return;
    }
    telnet_->decode(std::span(buffer).first(result.count), into, wire_);
    // Decoding may have queued replies to the server's requests, so they go out right after the
    // read.
    sendWire();
}

void TcpLine::send(std::span<const std::uint8_t> bytes) noexcept {
    if (!socket_) {
        return;
    }
    if (!telnet_) {
        if (writeAll(socket_.get(), bytes, FdKind::Socket) == WriteOutcome::Failed) {
            socket_ = posix::UniqueFd();
        }
        return;
    }
    TelnetComPort::encode(bytes, wire_);
    sendWire();
}

void TcpLine::sendWire() noexcept {
    if (!socket_) {
        wire_.clear();  // what was meant for a lost connection is lost with it
        return;
    }
    if (!wire_.empty() && writeAll(socket_.get(), wire_, FdKind::Socket) == WriteOutcome::Failed) {
        socket_ = posix::UniqueFd();
    }
    wire_.clear();
}

}  // namespace host
