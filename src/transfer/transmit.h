#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/station.h"
#include "transfer/selection.h"

namespace transfer {

// The transmit item of machines 1 to 3.
void transmitOperation(protocol::Station& station);

// The steps the transmit screen goes on to, for a caller that knows what to send. Failures
// are shown and answered by the same reports as from the transmit screen.
// A single-file transfer of the file under `name`.
void sendPlainFile(protocol::Station& station, std::string_view name);
// How the files of a batch are named on the line: as the selection names them (the menus), or
// in capitals, as a DOS partner expects them whatever case they were given in.
enum class LineNames { AsSelected, Capitals };
// "@" and a list file's name: its items as a batch.
void sendListFile(protocol::Station& station, std::string_view entry,
                  LineNames lineNames = LineNames::AsSelected);
// A batch of the selection's entries, then the end of the batch.
void sendSelection(protocol::Station& station, const Selection& selection,
                   LineNames lineNames = LineNames::AsSelected);
// A file of a batch: the name it is opened by, and the name that goes on the line.
struct BatchFile {
    std::string openName;
    std::string lineName;
};
// A batch of files whose line names differ from their names here, then the end of the batch.
void sendBatch(protocol::Station& station, const std::vector<BatchFile>& files);
// Clears the screen and lists the names that match the pattern under the selection title, as
// the screen read-back takes them. Throws FileError (53 when no name matches).
void showPatternListing(protocol::Station& station, std::string_view pattern);

}  // namespace transfer
