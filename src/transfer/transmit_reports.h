#pragma once

#include <cstddef>
#include <string_view>

#include "files/dos.h"
#include "protocol/station.h"

namespace transfer {

// Opening a file for sending, or reading the list file, failed: the message on a fresh
// transmit screen, then the common ending. `currentName` is what was being opened.
void transmitOpenReport(protocol::Station& station, std::string_view currentName, int code);

// An item of the list file `entry` ("@" and its name) that cannot be a DOS name: the
// transmit-open report's screen, with the line the item begins on.
void listItemReport(protocol::Station& station, std::string_view entry, std::size_t line,
                    std::string_view item);

// Reading a record of the file being sent failed: the message at row 20 under the transfer
// screen, the file closed, CAN to the partner, then the common ending.
void blockReadReport(protocol::Station& station, files::Handle file, int code);

// Listing a transmit pattern failed: a line below the listing, the bell, the long pause.
void listingReport(console::Console& console, int code);

}  // namespace transfer
