#pragma once

#include <string>
#include <string_view>

#include "files/dos.h"
#include "protocol/station.h"

namespace protocol {

// How the wait for a name frame (and open received file within it) ended.
enum class NameWaitOutcome { Continue, LocalAbort, RemoteAbort, EndOfBatch, RestartNaming };

// What open received file gives back. On Continue the file is open for 128-byte records under
// `name`, which is the received name or the operator's replacement for it.
struct ReceivedFile {
    NameWaitOutcome outcome = NameWaitOutcome::Continue;
    std::string name;
    files::Handle file = 0;

    // Every outcome but Continue comes without a file.
    static ReceivedFile without(NameWaitOutcome outcome) {
        ReceivedFile result;
        result.outcome = outcome;
        return result;
    }
};

// Open received file, offered by the naming that starts a batch: asks about an existing file,
// opens the file and leaves the transfer screen ready with the cursor at row 6, column 1.
class ReceivedFileOpener {
  public:
    virtual ~ReceivedFileOpener() = default;
    virtual ReceivedFile open(const std::string& fileName) = 0;
};

// Single-file start: opens the file under its name (creating it) and receives one file into
// it. A failed open, block write, write-through or deletion after sync loss leaves as
// files::FileError, for the receive-name report; the blocks written so far stay in the file.
void receiveSingleFile(Station& station, const std::string& fileName);

enum class BatchEnd { MachineMenu, RestartNaming };

// Batch start: waits for each name frame, names the file by the drive prefix and the 12-character
// receive pattern, has `opener` open it and receives it, until the end-of-batch frame, a
// cancel or a sync loss. File errors leave as with receiveSingleFile.
BatchEnd receiveBatch(Station& station, std::string_view drivePrefix, std::string_view pattern,
                      ReceivedFileOpener& opener);

}  // namespace protocol
