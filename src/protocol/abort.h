#pragma once

#include <optional>

#include "files/dos.h"
#include "protocol/station.h"

namespace protocol {

enum class AbortKind { Local, Remote };

// Local or remote abort: closes the transfer file, shows the message with the bell at row 20,
// sends CAN and runs the common ending. The caller sets its own abort and batch flags.
void abortTransfer(Station& station, AbortKind kind, std::optional<files::Handle> transferFile);

// The standard pause, close all files, and row 6 wiped.
void commonEnding(Station& station);

}  // namespace protocol
