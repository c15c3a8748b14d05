#include "transfer/transmit_screen.h"

#include "console/title_line.h"
#include "protocol/sender_texts.h"

namespace transfer {

void drawTransmitHeading(protocol::Station& station) {
    auto& con = station.console;
    con.clear();
    console::writeTitleLine(con);
    con.place(4, 1);
    con.write(protocol::transmitHeading(station.machine), true);
}

}  // namespace transfer
