#pragma once

#include <string>
#include <vector>

#include "console/console.h"

namespace files {

// Writes names in listing form at the cursor: after each name one blank while another cell
// fits on the row, else a line end; six names to an 80-column row, in cells at columns 1, 14,
// 27, 40, 53 and 66. Ends the last row unless the cursor already stands at a row's start.
void writeListing(console::Console& console, const std::vector<std::string>& listingForms);

}  // namespace files
