/*
 * Provides the two TCP kinds of end: one that listens and serves a single client at a time, and
 * one that connects out and is then handled by ConnectedEndpoint. The simulator polls the listener
 * and calls check() when it is readable; the accepted client then carries the data until hungUp()
 * drops it, while the listener stays open for the next. Both kinds share name resolution and
 * socket setup.
 */
#include "linesim/tcp_endpoint.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <iostream>
#include <memory>

#include "linesim/connected_endpoint.h"
#include "posix/tcp_sockets.h"

namespace linesim {

namespace {

posix::AddressList resolve(const std::string& host, std::uint16_t port, bool passive) {
    posix::Resolved found = posix::resolveStream(host, std::to_string(port), passive);
    if (!found.addresses) {
        throw HostError{host + ": " + found.error};
    }
    // A member of a local variable is not moved by a plain return, so the move is spelled out to
    // hand over the list.
    return std::move(found.addresses);
}

// Bytes go out as they come: a serial line does not wait to fill a segment.
void prepare(int fd, const std::string& what) {
    const int on = 1;
    // Non-blocking mode matters because one thread serves both ends: a full socket must answer
    // EAGAIN, not stall the loop. The current flags are read first so that the others are kept.
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        throw HostError{systemError(what)};
    }
}

std::string hostAndPort(const std::string& host, std::uint16_t port) {
    return "tcp:" + host + ":" + std::to_string(port);
}

}  // namespace

TcpListenEndpoint::TcpListenEndpoint(const std::string& host, std::uint16_t port) {
    const posix::AddressList addresses = resolve(host, port, true);
    listener_ = posix::listenOn(*addresses, 4);
    if (!listener_) {
        throw HostError{systemError("listen on " + hostAndPort(host, port))};
    }
    // Port 0 asks for a free port: the address names the one given.
    const std::uint16_t actual = posix::boundPort(listener_.get());
    if (actual == 0) {
        throw HostError{systemError("getsockname")};
    }
    // The simulator reads the port back from the end of this text, so the number must stay last.
    address_ = hostAndPort(host, actual);
}

void TcpListenEndpoint::check(Time) {
    posix::UniqueFd incoming = posix::acceptFrom(listener_.get());
    if (!incoming) {
        // These errors mean there is no connection to take after all, for instance because the
        // caller gave up before it was accepted. The listener itself still works.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
            throw HostError{systemError("accept on " + address_)};
        }
        return;
    }
    // The extra connection is accepted and then closed when incoming goes out of scope. Left
    // waiting, it would keep the listener readable and wake the loop without end.
    if (client_) {
        std::cerr << "linesim: " << address_ << " is taken; a second connection was refused\n";
        return;
    }
    // Done before the socket becomes client_, so that dataFd() only ever offers one that does not
    // block.
    prepare(incoming.get(), "accept on " + address_);
    client_ = std::move(incoming);
}

bool TcpListenEndpoint::hungUp(Time) {
    client_.reset();
    // The listener is still open, so the run goes on without a client.
    return true;
}

void TcpListenEndpoint::close() {
    client_.reset();
    listener_.reset();
}

std::unique_ptr<Endpoint> connectTcp(const std::string& host, std::uint16_t port) {
    const std::string address = hostAndPort(host, port);
    posix::UniqueFd socket;
    const posix::AddressList addresses = resolve(host, port, false);
    // Tries the addresses in order and stops at the first that connects; if a host's first address
    // refuses, the second gets its turn.
    for (const addrinfo* a = addresses.get(); a != nullptr && !socket; a = a->ai_next) {
        socket.reset(::socket(a->ai_family, a->ai_socktype, a->ai_protocol));
        if (socket && ::connect(socket.get(), a->ai_addr, a->ai_addrlen) != 0) {
            socket.reset();
        }
    }
    if (!socket) {
        throw HostError{systemError("connect to " + address)};
    }
    // Comes after connect(), which on a non-blocking socket would return before the connection was
    // made.
    prepare(socket.get(), "connect to " + address);
    return std::make_unique<ConnectedEndpoint>(std::move(socket), address);
}

}  // namespace linesim
