#include "linesim/unix_endpoint.h"

#include "posix/unix_sockets.h"

namespace linesim {

UnixConnectEndpoint::UnixConnectEndpoint(const std::string& path) : path_(path) {
    const auto address = posix::unixAddress(path);
    if (!address) {
        throw HostError{"unix:" + path + ": the path does not fit a socket address"};
    }
    socket_ = posix::connectToUnix(*address);
    if (!socket_) {
        throw HostError{systemError("connect to unix:" + path)};
    }
}

bool UnixConnectEndpoint::hungUp(Time) {
    socket_.reset();
    return false;
}

}  // namespace linesim
