#pragma once

#include "console/console.h"

namespace console {

// Row 1 from column 16: the title text, 10 blanks and the version text, then a line end.
void writeTitleLine(Console& console);

// Row `row`, column 30: "Enter Selection _" without a line end, then the bell.
void menuPrompt(Console& console, int row);

// Polls until one of the keys "1" to "n" comes and gives its value; every other key (an
// extended key counts as code 0) sounds the bell and is ignored. Nothing is echoed.
int menuKey(Console& console, int n);

}  // namespace console
