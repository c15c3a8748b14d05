/*
 * Keeps descriptors 0 to 2 occupied, and turns a failed write to standard output into a text for
 * the caller.
 */
#include "app/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace app {

void holdClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // Opened the wrong way round: reads of standard input and writes of the others fail.
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        // open takes the lowest free number, normally fd itself, which must then stay open; only a
        // different number is copied over and closed.
        if (held != fd && held >= 0) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

std::optional<std::string> writeStandardOutput(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return std::nullopt;
    }
    // Saved first, since clearerr and the string building may change errno.
    const int error = errno;
    std::clearerr(stdout);
    return "cannot write standard output: " + std::string(std::strerror(error));
}

}  // namespace app
