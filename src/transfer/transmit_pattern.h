#pragma once

#include <string_view>

#include "protocol/station.h"
#include "transfer/selection.h"

namespace transfer {

// Writes the names matching the pattern from the cursor on, in the listing format, and leaves
// the cursor at column 1 of the row after the last name. Throws FileError (53: no name).
void listPattern(protocol::Station& station, std::string_view pattern);

}  // namespace transfer
