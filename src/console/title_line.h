#pragma once

#include "console/console.h"

namespace console {

// Row 1 from column 16: the title text, 10 blanks and the version text, then a line end.
void writeTitleLine(Console& console);

}  // namespace console
