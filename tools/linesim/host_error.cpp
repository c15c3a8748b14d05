/*
 * Joins a caller's description with the system's text for errno.
 */
#include "linesim/host_error.h"

#include <cerrno>
#include <cstring>

namespace linesim {

std::string systemError(const std::string& what) {
    // Read before the concatenation, which may allocate and change errno.
    const int error = errno;
    return what + ": " + std::strerror(error);
}

}  // namespace linesim
