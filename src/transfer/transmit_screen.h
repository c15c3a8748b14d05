#pragma once

#include "protocol/station.h"

namespace transfer {

// Clears the screen, writes the title line and the current machine's transmit heading at row 4.
void drawTransmitHeading(protocol::Station& station);

}  // namespace transfer
