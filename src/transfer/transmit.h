#pragma once

#include "protocol/station.h"

namespace transfer {

// The transmit item of machines 1 to 3.
void transmitOperation(protocol::Station& station);

}  // namespace transfer
