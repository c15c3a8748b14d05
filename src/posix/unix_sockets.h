#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <optional>
#include <string>

#include "posix/unique_fd.h"

namespace posix {

// The address of a Unix-domain socket at the path; nullopt when the path does not fit.
std::optional<sockaddr_un> unixAddress(const std::string& path);
// A stream socket bound to the address and listening, its file made with `mode` (the umask
// set for the bind alone, so that the file never has more); non-blocking and closed on exec.
// Empty with errno on failure.
UniqueFd listenOnUnix(const sockaddr_un& address, mode_t mode, int backlog);
// A stream socket connected to the address, non-blocking and closed on exec; empty with errno
// (EAGAIN: the listener's queue is full, ECONNREFUSED: nobody listens there).
UniqueFd connectToUnix(const sockaddr_un& address);

}  // namespace posix
