/*
 * Carries the UART's bytes over a TCP connection. The constructor splits the address, looks the
 * host up and tries the results in turn until one connects, so it either ends with a connected
 * socket or throws. After that receive() and send() move bytes through the non-blocking socket.
 * They share dead_: a closed connection or a failed write sets it, and from then on both do
 * nothing and inputFd() gives -1.
 */
#include "host/tcp_line.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "host/com1.h"
#include "host/signals.h"

namespace host {

namespace {

struct Endpoint {
    std::string host;
    std::string port;
};

// The last colon divides host from port, so the colons inside an IPv6 address stay with the host,
// whose brackets are then taken off for getaddrinfo(). The port stays text; its validity is left
// to the lookup.
Endpoint parse(const std::string& address) {
    const auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) {
        throw Com1Error{"tcp:" + address + ": give the line as tcp:HOST:PORT"};
    }
    std::string host = address.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return {host, address.substr(colon + 1)};
}

// Connects without blocking for longer than the time-out; the error number on failure.
int connectWithin(int fd, const addrinfo& target, int timeoutMs) {
    if (::connect(fd, target.ai_addr, target.ai_addrlen) == 0) {
        return 0;
    }
    if (errno != EINPROGRESS) {
        return errno;
    }
    // Fixed once, so that waits cut short by signals do not extend it. Less than 1 ms left rounds
    // down to 0 and counts as timed out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return ETIMEDOUT;
        }
        pollfd out{fd, POLLOUT, 0};
        const int ready = ::poll(&out, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            // A writable socket only says that the attempt has ended; SO_ERROR tells how, with 0
            // for connected.
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            return error;
        }
        if (ready < 0 && errno != EINTR) {
            return errno;
        }
        throwIfInterrupted();
    }
}

}  // namespace

TcpLine::TcpLine(const std::string& address) : address_(address) {
    const auto [host, port] = parse(address);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list); status != 0) {
        throw Com1Error{"cannot connect to tcp:" + address + ": " + ::gai_strerror(status)};
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> found(list, ::freeaddrinfo);
    int error = EADDRNOTAVAIL;
    for (const addrinfo* target = found.get(); target != nullptr; target = target->ai_next) {
        UniqueFd candidate(::socket(target->ai_family,
                                    target->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    target->ai_protocol));
        if (!candidate) {
            error = errno;
            continue;
        }
        // Each address gets the whole time-out, so three that never answer take about 30 s. The
        // error reported in the end is that of the last one tried.
        error = connectWithin(candidate.get(), *target, kConnectTimeoutMs);
        if (error == 0) {
            socket_ = std::move(candidate);
            break;
        }
    }
    if (!socket_) {
        throw Com1Error{"cannot connect to tcp:" + address + ": " + std::strerror(error)};
    }
    // Every flushed batch is a frame or a reply; let it go at once.
    const int on = 1;
    ::setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void TcpLine::receive(std::deque<RxByte>& into) {
    if (!dead_ && receivePlain(socket_.get(), into) == ReadOutcome::Closed) {
        dead_ = true;
    }
}

void TcpLine::send(std::span<const std::uint8_t> bytes) noexcept {
    if (!dead_ && writeAll(socket_.get(), bytes, FdKind::Socket) == WriteOutcome::Failed) {
        dead_ = true;
    }
}

}  // namespace host
