#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/command_options.h"

namespace app {

// The line a command says before it starts, so that it never waits in silence: the line (and
// that it is the default one), its speed, the partner and what the command waits for, and when
// it gives up. `bitsPerSecond` is empty where the speed is the one the line was found at.
std::string commandBanner(const CommandOptions& options, std::string_view address,
                          std::optional<int> bitsPerSecond);

}  // namespace app
