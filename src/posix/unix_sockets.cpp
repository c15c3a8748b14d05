/*
 * Turns a path into a Unix-domain address and opens listening or connected stream sockets on it.
 * Both openers save errno across the close of a failed socket, so the caller sees the first
 * failure.
 */
#include "posix/unix_sockets.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace posix {

std::optional<sockaddr_un> unixAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than the array, so that the zeroed struct still ends it with a NUL:
    // an array of 108 bytes takes at most 107.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

UniqueFd listenOnUnix(const sockaddr_un& address, mode_t mode, int backlog) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) {
        return socket;
    }
    // The program has one thread: the umask is its own while it binds.
    const mode_t before = ::umask(static_cast<mode_t>(~mode & 0777));
    // For mode 0600 the umask is 0177, and the file is created with 0777 less that, which is 0600.
    const int bound =
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::umask(before);
    if (bound != 0) {
        socket.reset();
        errno = error;
    } else if (::listen(socket.get(), backlog) != 0) {
        // The bind has made the file by now, so it is removed; after a failed bind the path may
        // belong to another socket and is left alone.
        const int failure = errno;
        ::unlink(address.sun_path);
        socket.reset();
        errno = failure;
    }
    return socket;
}

UniqueFd connectToUnix(const sockaddr_un& address) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket &&
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        socket.reset();
        errno = error;
    }
    return socket;
}

}  // namespace posix
