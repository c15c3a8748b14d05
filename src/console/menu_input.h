#pragma once

#include "console/console.h"

namespace console {

inline constexpr std::string_view kMenuPrompt = "Enter Selection _";

// Polls until one of the digits 1..count is pressed and returns its value; every other key
// (an extended key counts as code 0) sounds the bell. Nothing is echoed.
int menuKey(Console& console, int count);
// The prompt at the row, column 30, without a line end, then the bell.
void menuPrompt(Console& console, int row);

}  // namespace console
