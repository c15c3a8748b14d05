/*
 * Picks the heading by the station's current machine and leaves the drawing to
 * console::startScreen.
 */
#include "transfer/transmit_screen.h"

#include "console/title_line.h"
#include "protocol/sender_texts.h"

namespace transfer {

void drawTransmitHeading(protocol::Station& station) {
    console::startScreen(station.console, protocol::transmitHeading(station.machine));
}

}  // namespace transfer
