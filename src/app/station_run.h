#pragma once

#include "protocol/station.h"

namespace app {

// Start-up, the main loop and the exit sequence on the station's console and line. Returns
// the error code of closing the files left open at the end, 0 when there were none.
int runStation(protocol::Station& station);

}  // namespace app
