#pragma once

#include <netdb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "posix/unique_fd.h"

namespace posix {

using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// The stream addresses of HOST:PORT, for connecting or (passive) for listening; when there are
// none, `error` says why.
struct Resolved {
    AddressList addresses{nullptr, &::freeaddrinfo};
    std::string error;
};
Resolved resolveStream(const std::string& host, const std::string& port, bool passive);

// A socket for the address, non-blocking and closed on exec; empty with errno on failure.
UniqueFd streamSocket(const addrinfo& address);
// A socket listening on the address (reused at once after a restart); empty with errno.
UniqueFd listenOn(const addrinfo& address, int backlog);
// The port a socket is bound to (the free port that port 0 asked for); 0 when unknown.
std::uint16_t boundPort(int fd);
// The next connection waiting on a listening socket, non-blocking and closed on exec; empty
// with errno (EAGAIN: none yet).
UniqueFd acceptFrom(int listener);
// The newest of the connections waiting, the others closed; empty when none waits.
UniqueFd acceptNewest(int listener);

}  // namespace posix
