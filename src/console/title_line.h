#pragma once

#include <string_view>

#include "console/console.h"

namespace console {

// Row 1 from column 16: the title text, 10 blanks and the version text, then a line end.
void writeTitleLine(Console& console);
// Most screens start so: the screen cleared, the title line, the heading at row 4, column 1
// with a line end.
void startScreen(Console& console, std::string_view heading);

}  // namespace console
