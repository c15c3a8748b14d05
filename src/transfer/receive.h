#pragma once

#include "protocol/station.h"

namespace transfer {

// The receive item of every machine menu.
void receiveOperation(protocol::Station& station);

}  // namespace transfer
