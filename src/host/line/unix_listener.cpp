/*
 * Turns the text of a Unix-domain address into a path and an optional group, and listens on a
 * socket file there. The constructor parses the address, clears a stale socket out of the way,
 * binds, and then hands the file to the group if one was named. It notes the file's device and
 * inode numbers, by which the destructor knows the file again before removing it. Failures leave
 * as Com1Error.
 */
#include "host/line/unix_listener.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/line/com1_error.h"
#include "host/line/port_lock.h"
#include "posix/unix_sockets.h"

namespace host {

namespace {

constexpr const char* kGroupOption = ",group=";

Com1Error listenFailure(const std::string& path, const std::string& why) {
    return Com1Error{"cannot listen on unix:" + path + ": " + why};
}

// Makes way for the new socket: a stale socket of this user's is removed; anything else there
// is refused.
void clearWay(const std::string& path, const sockaddr_un& address) {
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw listenFailure(path, std::strerror(errno));
    }
    if (!S_ISSOCK(there.st_mode)) {
        throw listenFailure(path, "something that is not a socket is there, not replaced");
    }
    // A connection made, or EAGAIN (on Linux, a full backlog), means that somebody is listening.
    // Only ECONNREFUSED shows a socket left behind; errno must still be the connect's when it is
    // tested below.
    if (posix::connectToUnix(address) || errno == EAGAIN) {
        throw Com1Error{inUseMessage("unix:" + path, std::nullopt)};
    }
    if (errno != ECONNREFUSED) {
        throw listenFailure(path, std::strerror(errno));
    }
    if (there.st_uid != ::geteuid()) {
        throw listenFailure(path, "a socket of another user is there, not replaced");
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw listenFailure(path, std::strerror(errno));
    }
}

}  // namespace

UnixEndpoint unixEndpoint(const std::string& address) {
    UnixEndpoint at;
    // The last ",group=" counts: "a,group=b,group=c" gives path "a,group=b" and group "c". Without
    // one, npos makes substr() take the whole address.
    const auto option = address.rfind(kGroupOption);
    at.path = address.substr(0, option);
    if (option != std::string::npos) {
        at.groupName = address.substr(option + std::strlen(kGroupOption));
        const group* found = at.groupName.empty() ? nullptr : ::getgrnam(at.groupName.c_str());
        if (found == nullptr) {
            throw Com1Error{"unix:" + address + ": there is no group '" + at.groupName + "'"};
        }
        at.group = found->gr_gid;
    }
    if (at.path.empty()) {
        throw Com1Error{"unix:" + address + ": give the line as unix:PATH[,group=NAME]"};
    }
    if (!posix::unixAddress(at.path)) {
        throw Com1Error{"unix:" + address + ": the path is longer than a socket's " +
                        std::to_string(sizeof(sockaddr_un::sun_path) - 1) + " bytes"};
    }
    return at;
}

UnixListener::UnixListener(const std::string& address) {
    const UnixEndpoint at = unixEndpoint(address);
    path_ = at.path;
    // Not empty here: unixEndpoint() has already thrown for a path that does not fit.
    const sockaddr_un socketAddress = *posix::unixAddress(path_);
    clearWay(path_, socketAddress);
    socket_ = posix::listenOnUnix(socketAddress, at.group ? 0660 : 0600, kBacklog);
    if (!socket_) {
        throw listenFailure(path_, std::strerror(errno));
    }
    struct stat made {};
    if (::lstat(path_.c_str(), &made) != 0) {
        // Kept first, as closing the socket may change errno.
        const int error = errno;
        socket_.reset();
        throw listenFailure(path_, std::strerror(error));
    }
    device_ = made.st_dev;
    inode_ = made.st_ino;
    // Never through a link put in its place meanwhile.
    if (at.group && ::lchown(path_.c_str(), static_cast<uid_t>(-1), *at.group) != 0) {
        // The destructor does not run when the constructor throws, so the file is removed here.
        const int error = errno;
        ::unlink(path_.c_str());
        socket_.reset();
        throw listenFailure(
            path_, "cannot give it to the group " + at.groupName + ": " + std::strerror(error));
    }
}

UnixListener::~UnixListener() {
    struct stat there {};
    if (::lstat(path_.c_str(), &there) == 0 && there.st_dev == device_ && there.st_ino == inode_) {
        ::unlink(path_.c_str());
    }
}

}  // namespace host
