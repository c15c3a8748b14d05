/*
 * Turns address texts into connected sockets, either by calling out or by accepting callers. An
 * address is split and its port checked before any name is looked up. The dialler's constructor
 * waits for the first connection and keeps it for the first poll(); later polls follow one attempt
 * at a time without waiting for its answer, and nextAttempt() tells when to poll again. The
 * listener binds in its constructor, and its connections are then accepted through poll() or
 * newer().
 */
#include "host/line/tcp_connectors.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "host/line/com1_error.h"
#include "host/services/signals.h"
#include "posix/tcp_sockets.h"

namespace host {

namespace {

std::string unbracketed(std::string host) {
    // The resolver wants an IPv6 address without brackets: "[::1]" becomes "::1". An empty pair
    // "[]" is left as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

TcpEndpoint split(const std::string& scheme, const std::string& address) {
    // The last colon divides, so "[::1]:5000" gives host "::1" and port "5000". An empty host or
    // port is refused.
    const auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) {
        throw Com1Error{scheme + address + ": give the line as " + scheme + "HOST:PORT"};
    }
    return {unbracketed(address.substr(0, colon)), address.substr(colon + 1)};
}

// getaddrinfo() takes a number's last 16 bits, so 99999 would be another port.
void checkPortNumber(const std::string& scheme, const std::string& address, const std::string& port,
                     unsigned lowest) {
    // A service name such as "telnet" is not a number and is left to the resolver.
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
        return;
    }
    // Leading zeros do not count towards the length: "00080" has two digits and passes as 80. The
    // length is tested before std::stoul, which would throw its own exception on a very long
    // number. All zeros mean port 0, accepted only where the lowest is 0.
    const auto digits = port.find_first_not_of('0');
    const bool inRange =
        digits == std::string::npos
            ? lowest == 0
            : port.size() - digits <= 5 && std::stoul(port) >= lowest && std::stoul(port) <= 65535;
    if (!inRange) {
        throw Com1Error{scheme + address + ": the port must be " + std::to_string(lowest) +
                        " to 65535"};
    }
}

posix::AddressList resolve(const TcpEndpoint& at, bool passive, const std::string& what) {
    posix::Resolved found = posix::resolveStream(at.host, at.port, passive);
    if (!found.addresses) {
        throw Com1Error{what + ": " + found.error};
    }
    return std::move(found.addresses);
}

// 0 once the connection is made, EINPROGRESS while it is being made, or the error number.
int connectionResult(int fd, int timeoutMs) {
    pollfd out{fd, POLLOUT, 0};
    // A connecting socket becomes writable when it succeeds and when it fails, so SO_ERROR has to
    // tell which. A time-out of 0 only looks.
    const int ready = ::poll(&out, 1, timeoutMs);
    if (ready == 0) {
        return EINPROGRESS;
    }
    if (ready < 0) {
        // A signal says nothing about the connection, so it counts as still being made and the
        // caller decides whether to go on.
        return errno == EINTR ? EINPROGRESS : errno;
    }
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

// Connects without blocking for longer than the time-out, by the time `now` reads; the error
// number on failure.
int connectWithin(int fd, const addrinfo& target, int timeoutMs, const Now& now) {
    if (::connect(fd, target.ai_addr, target.ai_addrlen) == 0) {
        return 0;
    }
    if (errno != EINPROGRESS) {
        return errno;
    }
    // The end is fixed once, so waits cut short by signals do not lengthen the total. What is left
    // is rounded down to whole milliseconds, and less than one counts as timed out.
    const auto end = now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now());
        if (left.count() <= 0) {
            return ETIMEDOUT;
        }
        const int result = connectionResult(fd, static_cast<int>(left.count()));
        if (result != EINPROGRESS) {
            return result;
        }
        throwIfInterrupted();
    }
}

}  // namespace

TcpEndpoint dialledEndpoint(const std::string& scheme, const std::string& address) {
    TcpEndpoint at = split(scheme, address);
    checkPortNumber(scheme, address, at.port, 1);
    return at;
}

TcpEndpoint listeningEndpoint(const std::string& address) {
    const std::string scheme = "tcp-listen:";
    // "5000" is bare and listens on 127.0.0.1. "[::1]" is treated as bare too, since its last
    // colon lies inside the brackets; its text then fails the digit test below and gets the usage
    // message.
    const auto colon = address.rfind(':');
    // A bare port, or HOST:PORT; an IPv6 host in brackets.
    const bool bare = colon == std::string::npos ||
                      (!address.empty() && address.front() == '[' && address.back() == ']');
    TcpEndpoint at = bare ? TcpEndpoint{"127.0.0.1", address} : split(scheme, address);
    // Unlike a dialled port, a listening one must be a number; 0 is allowed and lets the system
    // choose.
    if (at.port.empty() || at.port.find_first_not_of("0123456789") != std::string::npos) {
        throw Com1Error{scheme + address + ": give the line as " + scheme + "[HOST:]PORT"};
    }
    checkPortNumber(scheme, address, at.port, 0);
    return at;
}

TcpDialer::TcpDialer(std::string scheme, const std::string& address, const Now& now)
    : scheme_(std::move(scheme)), address_(address) {
    const TcpEndpoint at = dialledEndpoint(scheme_, address);
    host_ = at.host;
    port_ = at.port;
    const std::string what = "cannot connect to " + scheme_ + address;
    const posix::AddressList found = resolve(at, false, what);
    // Reported only if there is no address to try; otherwise the message gives the error of the
    // last address tried.
    int error = EADDRNOTAVAIL;
    for (const addrinfo* target = found.get(); target != nullptr; target = target->ai_next) {
        posix::UniqueFd candidate = posix::streamSocket(*target);
        if (!candidate) {
            error = errno;
            continue;
        }
        // Each address gets the full time-out, so a name with several silent addresses can hold
        // the constructor for several times as long.
        error = connectWithin(candidate.get(), *target, kConnectTimeoutMs, now);
        if (error == 0) {
            ready_ = std::move(candidate);
            return;
        }
    }
    throw Com1Error{what + ": " + std::strerror(error)};
}

posix::UniqueFd TcpDialer::poll(time_point now) noexcept {
    if (ready_) {
        return std::move(ready_);
    }
    if (attempt_) {
        const int result = connectionResult(attempt_.get(), 0);
        if (result == 0) {
            return std::move(attempt_);
        }
        // The next look is never set beyond the attempt's end, so that a silent server is given up
        // on time.
        if (result == EINPROGRESS && now < attemptEnds_) {
            nextLook_ = std::min(now + kAnswerLook, attemptEnds_);
            return posix::UniqueFd();
        }
        // Failed or out of time: the socket is dropped, and a new attempt may start in this same
        // call. The retry interval runs from an attempt's start, so one refused after 200 ms is
        // followed about 800 ms later.
        attempt_ = posix::UniqueFd();
    }
    if (retry_.due(now)) {
        startAttempt(now);
    }
    return posix::UniqueFd();
}

TcpDialer::time_point TcpDialer::nextAttempt() const {
    // The earliest possible time makes the caller poll at once for the connection already made.
    if (ready_) {
        return time_point::min();
    }
    return attempt_ ? nextLook_ : retry_.next();
}

void TcpDialer::startAttempt(time_point now) noexcept {
    // The name is looked up again: a server that moved is found at its new address. The first
    // address that takes the call is used.
    try {
        const posix::AddressList found = resolve({host_, port_}, false, description());
        for (const addrinfo* target = found.get(); target != nullptr; target = target->ai_next) {
            posix::UniqueFd candidate = posix::streamSocket(*target);
            if (!candidate) {
                continue;
            }
            // A connection made at once is also kept as an attempt: the next poll() finds it
            // writable without an error and hands it out. Setting the next look to now asks for
            // that poll immediately.
            if (::connect(candidate.get(), target->ai_addr, target->ai_addrlen) == 0 ||
                errno == EINPROGRESS) {
                attempt_ = std::move(candidate);
                attemptEnds_ = now + std::chrono::milliseconds(kConnectTimeoutMs);
                nextLook_ = now;
                return;
            }
        }
    } catch (const Com1Error&) {
        // Not found now: again in a second.
    }
}

TcpListener::TcpListener(const std::string& address) {
    const std::string scheme = "tcp-listen:";
    const TcpEndpoint at = listeningEndpoint(address);
    const std::string what = "cannot listen on " + scheme + address;
    const posix::AddressList found = resolve(at, true, what);
    socket_ = posix::listenOn(*found, kBacklog);
    if (!socket_) {
        throw Com1Error{what + ": " + std::strerror(errno)};
    }
    // The brackets taken off in splitting are put back, so "::1" and 5000 read "[::1]:5000". The
    // port is asked of the socket because a requested 0 has become a real number by now.
    const std::string host = at.host.find(':') != std::string::npos ? "[" + at.host + "]" : at.host;
    address_ = host + ":" + std::to_string(posix::boundPort(socket_.get()));
}

// The time is ignored: accepting is not paced as the dialler's attempts are.
posix::UniqueFd SocketListener::poll(time_point) noexcept {
    return posix::acceptFrom(socket_.get());
}

posix::UniqueFd SocketListener::newer() noexcept {
    return posix::acceptNewest(socket_.get());
}

}  // namespace host
