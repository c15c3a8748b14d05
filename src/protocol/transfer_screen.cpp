/*
 * Draws the fixed parts of the transfer screen once, then lets showCounters rewrite just the two
 * numbers beside the labels.
 */
#include "protocol/transfer_screen.h"

namespace protocol {

void blankMessageRow(console::Console& con) {
    con.place(kMessageRow, 1);
    con.writeBlankLine();
    con.endLine();
}

void drawTransferScreen(console::Console& con, std::string_view line,
                        std::string_view countedLabel) {
    // Wiped first, as a shorter line would leave the tail of the old text; the wipe moves the
    // cursor off the row, hence the place() after it.
    blankMessageRow(con);
    con.place(kMessageRow, 1);
    con.write(line, true);
    con.place(kCountedRow, kLabelColumn);
    con.write(countedLabel, true);
    con.place(kRepeatedRow, kLabelColumn);
    con.write("Blocks repeated : ", true);
}

void showCounters(console::Console& con, long counted, long repeated) {
    con.place(kCountedRow, kCountColumn);
    con.writeNumber(static_cast<double>(counted), true);
    con.place(kRepeatedRow, kCountColumn);
    con.writeNumber(static_cast<double>(repeated), true);
}

}  // namespace protocol
