#include "linesim/tcp_endpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <iostream>
#include <memory>

namespace linesim {

namespace {

using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

AddressList resolve(const std::string& host, std::uint16_t port, bool passive) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (error != 0) {
        throw HostError{host + ": " + ::gai_strerror(error)};
    }
    return AddressList(found, &::freeaddrinfo);
}

// Bytes go out as they come: a serial line does not wait to fill a segment.
void prepare(int fd, const std::string& what) {
    const int on = 1;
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
    const AddressList addresses = resolve(host, port, true);
    const addrinfo* a = addresses.get();
    listener_.reset(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol));
    const int on = 1;
    if (!listener_ ||
        ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(listener_.get(), a->ai_addr, a->ai_addrlen) != 0 ||
        ::listen(listener_.get(), 4) != 0) {
        throw HostError{systemError("listen on " + hostAndPort(host, port))};
    }
    // Port 0 asks for a free port: the address names the one given.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        throw HostError{systemError("getsockname")};
    }
    const std::uint16_t actual = bound.ss_family == AF_INET6
                                     ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    address_ = hostAndPort(host, actual);
}

void TcpListenEndpoint::check(Time) {
    posix::UniqueFd incoming(::accept(listener_.get(), nullptr, nullptr));
    if (!incoming) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
            throw HostError{systemError("accept on " + address_)};
        }
        return;
    }
    if (client_) {
        std::cerr << "linesim: " << address_ << " is taken; a second connection was refused\n";
        return;
    }
    prepare(incoming.get(), "accept on " + address_);
    client_ = std::move(incoming);
}

bool TcpListenEndpoint::hungUp(Time) {
    client_.reset();
    return true;
}

void TcpListenEndpoint::close() {
    client_.reset();
    listener_.reset();
}

TcpConnectEndpoint::TcpConnectEndpoint(const std::string& host, std::uint16_t port)
    : address_(hostAndPort(host, port)) {
    const AddressList addresses = resolve(host, port, false);
    for (const addrinfo* a = addresses.get(); a != nullptr && !socket_; a = a->ai_next) {
        socket_.reset(::socket(a->ai_family, a->ai_socktype, a->ai_protocol));
        if (socket_ && ::connect(socket_.get(), a->ai_addr, a->ai_addrlen) != 0) {
            socket_.reset();
        }
    }
    if (!socket_) {
        throw HostError{systemError("connect to " + address_)};
    }
    prepare(socket_.get(), "connect to " + address_);
}

bool TcpConnectEndpoint::hungUp(Time) {
    socket_.reset();
    return false;
}

}  // namespace linesim
