#pragma once

#include <vector>

#include "console/screen.h"

namespace console {

// A terminal one row short of the screen shows it in a 24-row form: the screen without its
// lowest row that holds nothing (neither text nor the cursor). That is row 25 on every screen
// but a few: a directory display whose prompt comes down to row 25, and text that has scrolled
// up past the bottom row. Rows above the one left out stay in their places. A screen with no
// such row, its text scrolled through every row, loses its top row, as any terminal loses the
// line that scrolls off its top. The screen itself keeps its 25 rows.
inline constexpr int kShortRows = kRows - 1;

// The screen's row that the 24-row form leaves out.
int shortFormLeftOut(const Screen& screen);
// The screen's rows that a terminal of that many rows shows, top to bottom: all 25 when it has
// room for them, the 24-row form's otherwise.
std::vector<int> rowsShown(const Screen& screen, int terminalRows);

}  // namespace console
