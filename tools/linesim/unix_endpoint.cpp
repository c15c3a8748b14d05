/*
 * Turns a socket path into a connected endpoint in one attempt, throwing HostError when either
 * step fails.
 */
#include "linesim/unix_endpoint.h"

#include "linesim/connected_endpoint.h"
#include "posix/unix_sockets.h"

namespace linesim {

std::unique_ptr<Endpoint> connectUnix(const std::string& path) {
    const auto address = posix::unixAddress(path);
    if (!address) {
        throw HostError{"unix:" + path + ": the path does not fit a socket address"};
    }
    posix::UniqueFd socket = posix::connectToUnix(*address);
    if (!socket) {
        throw HostError{systemError("connect to unix:" + path)};
    }
    // The endpoint takes over the socket, so the connection outlives this call.
    return std::make_unique<ConnectedEndpoint>(std::move(socket), "unix:" + path);
}

}  // namespace linesim
