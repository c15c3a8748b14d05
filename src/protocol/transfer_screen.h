#pragma once

#include <string_view>

#include "console/console.h"

namespace protocol {

// Where both ends write on the transfer screen: waiting texts and the line naming the file at
// row 6, the two counters' labels at column 20 of rows 10 and 12 with their numbers at column
// 42, and the end, cancel and error messages at row 20.
inline constexpr int kMessageRow = 6;
inline constexpr int kEndRow = 20;
inline constexpr int kCountedRow = 10;
inline constexpr int kRepeatedRow = 12;
inline constexpr int kLabelColumn = 20;
inline constexpr int kCountColumn = 42;

// Row 6 wiped and the cursor at the start of row 7.
void blankMessageRow(console::Console& con);

// Row 6 becomes `line` ("Transmitting file ... to ...", "Receiving file ... from ..."), with
// the counters' labels below it: `countedLabel`, and "Blocks repeated : ".
void drawTransferScreen(console::Console& con, std::string_view line,
                        std::string_view countedLabel);

void showCounters(console::Console& con, long counted, long repeated);

}  // namespace protocol
