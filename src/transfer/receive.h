#pragma once

#include <string>

#include "protocol/station.h"

namespace transfer {

// The receive item of every machine menu.
void receiveOperation(protocol::Station& station);

// Where naming goes after one entry: back to the machine menu, the receive screen from its
// beginning (the operator kept an existing file, or a batch file could not be opened), or the
// receive question again after a report.
enum class Naming { MachineMenu, StartOver, AskAgain };

// The steps the receive question goes on to, for a caller that knows the entry: single-file
// mode with the entry as the file name, or batch mode with the entry as the receive pattern.
Naming receiveSingleEntry(protocol::Station& station, const std::string& entry);
Naming receiveBatchEntry(protocol::Station& station, const std::string& entry);

}  // namespace transfer
