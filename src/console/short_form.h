#pragma once

#include <vector>

#include "console/screen.h"

namespace console {

// A terminal one row short of the screen shows it in a 24-row form: every screen leaves row 25
// blank until its text scrolls up past the bottom row, so the form leaves that row out; once
// row 25 is in use (text or the cursor), the top row goes instead, as on any terminal whose
// text scrolls. The screen itself keeps its 25 rows.
inline constexpr int kShortRows = kRows - 1;

// The screen's row that the 24-row form leaves out: 25, or 1 once row 25 is in use.
int shortFormLeftOut(const Screen& screen);
// The screen's rows that a terminal of that many rows shows, top to bottom: all 25 when it has
// room for them, the 24-row form's otherwise.
std::vector<int> rowsShown(const Screen& screen, int terminalRows);

}  // namespace console
