#pragma once

#include <string_view>

#include "files/dos.h"
#include "protocol/station.h"

namespace transfer {

// Opening a file for sending, or reading the list file, failed: the message on a fresh
// transmit screen, then the common ending. `currentName` is what was being opened.
void transmitOpenReport(protocol::Station& station, std::string_view currentName, int code);

// Reading a record of the file being sent failed: the message at row 20 under the transfer
// screen, the file closed, CAN to the partner, then the common ending.
void blockReadReport(protocol::Station& station, files::Handle file, int code);

// Listing a transmit pattern failed: a line below the listing, the bell, the long pause.
void listingReport(console::Console& console, int code);

}  // namespace transfer
