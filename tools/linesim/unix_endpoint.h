#pragma once

#include <memory>
#include <string>

#include "linesim/endpoint.h"

namespace linesim {

// A connection to a station's Unix-domain socket line.
std::unique_ptr<Endpoint> connectUnix(const std::string& path);

}  // namespace linesim
