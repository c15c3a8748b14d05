#pragma once

#include <string_view>

#include "files/dos.h"
#include "protocol/station.h"

namespace protocol {

// The batch and abort flags of one transmit operation.
struct TransferFlags {
    bool batch = false;
    bool abort = false;
};

// One file handed to the sender.
struct Outgoing {
    std::string_view name;  // the current name: shown on the screen, put in the name frame
    files::Handle file;     // open in 128-byte records; the sender closes it on every way out
    int position = 1;       // position in the batch; only whether it is 1 matters
};

// Handles a failed read of the file being sent: shows the failure, closes the file, sends CAN
// and runs the common ending. Send one file returns after it.
using ReadFailureReport = void (*)(Station& station, files::Handle file, int code);

// Sends one file to the current machine: the name stage when the batch flag is set, then the
// blocks and EOT. A cancel sets the abort flag and clears the batch flag.
void sendOneFile(Station& station, const Outgoing& outgoing, TransferFlags& flags,
                 ReadFailureReport readFailure);

// After the last file of a batch: the end-of-batch exchange, unless the abort flag is set.
void endTheBatch(Station& station, TransferFlags& flags);

}  // namespace protocol
