#pragma once

#include "app/command_options.h"

namespace app {

// Runs `tavren send` or `tavren receive` on the host; returns the exit status. What escapes
// (the line cannot be opened, a signal) is for runGuarded.
int runCommand(const CommandOptions& options);

}  // namespace app
