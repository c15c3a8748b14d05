#pragma once

#include <optional>
#include <string>

#include "app/command_options.h"

namespace app {

// The first plain name of a send whose file has more blocks than a transfer can number, found
// before the line is opened; a name that cannot be opened is left to the transfer's report.
std::optional<std::string> firstOversizedFile(const CommandOptions& options);

}  // namespace app
