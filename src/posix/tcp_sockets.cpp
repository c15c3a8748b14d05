/*
 * Wraps the TCP socket calls so that descriptors and address lists have an owner from the start. A
 * server resolves with `passive` set, hands an address to listenOn and takes connections from that
 * listener; a client gets an unconnected socket from streamSocket. A failed open, listen or accept
 * comes back as an empty descriptor with the reason in errno.
 */
#include "posix/tcp_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace posix {

Resolved resolveStream(const std::string& host, const std::string& port, bool passive) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo* found = nullptr;
    Resolved result;
    if (const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); status != 0) {
        result.error = ::gai_strerror(status);
        return result;
    }
    result.addresses.reset(found);
    return result;
}

UniqueFd streamSocket(const addrinfo& address) {
    return UniqueFd(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                             address.ai_protocol));
}

UniqueFd listenOn(const addrinfo& address, int backlog) {
    UniqueFd socket = streamSocket(address);
    const int on = 1;
    if (!socket || ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(socket.get(), address.ai_addr, address.ai_addrlen) != 0 ||
        ::listen(socket.get(), backlog) != 0) {
        // Closing the socket may overwrite errno, so the reason is saved across it.
        const int error = errno;
        socket.reset();
        errno = error;
    }
    return socket;
}

std::uint16_t boundPort(int fd) {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return 0;
    }
    return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

UniqueFd acceptFrom(int listener) {
    return UniqueFd(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

UniqueFd acceptNewest(int listener) {
    UniqueFd newest;
    // Each move closes the connection held before: of three waiting, the third is returned. Only a
    // failed accept ends the loop, so the listener must be non-blocking, or the call would wait
    // here once the queue is empty.
    while (UniqueFd next = acceptFrom(listener)) {
        newest = std::move(next);
    }
    return newest;
}

}  // namespace posix
