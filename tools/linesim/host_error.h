#pragma once

#include <string>

namespace linesim {

// A failure of the host around the cable (an end, a file), in one line that names it.
struct HostError {
    std::string message;
};

// "what: " and the text of errno.
std::string systemError(const std::string& what);

}  // namespace linesim
