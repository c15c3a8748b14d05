#include "transfer/transmit.h"

#include <functional>
#include <string>
#include <string_view>

#include "console/key.h"
#include "directory/directory_display.h"
#include "files/dos_name.h"
#include "files/error.h"
#include "protocol/abort.h"
#include "protocol/sender.h"
#include "protocol/transfer_screen.h"
#include "transfer/selection.h"
#include "transfer/transmit_reports.h"
#include "transfer/transmit_screen.h"

namespace transfer {

namespace {

enum class Confirmation { Accepted, Refused };

// The guarded step of one file: the existence test (a record-mode open would create a missing
// file), the record-mode open and the sender, whose own guard takes over at the first read.
void openAndSend(protocol::Station& station, const BatchFile& outgoing, int position,
                 protocol::TransferFlags& flags) {
    try {
        station.dos.close(station.dos.openRead(outgoing.openName));
        const files::Handle file = station.dos.openRecords(outgoing.openName);
        flags.abort = false;
        protocol::sendOneFile(station, {outgoing.lineName, file, position}, flags,
                              &blockReadReport);
    } catch (const files::FileError& error) {
        transmitOpenReport(station, outgoing.openName, error.code);
    }
}

// A file sent under the name it is opened by, or that name in capitals.
BatchFile named(std::string_view name, LineNames lineNames = LineNames::AsSelected) {
    return {std::string(name),
            lineNames == LineNames::Capitals ? files::upper(name) : std::string(name)};
}

Confirmation confirmPattern(protocol::Station& station, std::string_view pattern) {
    auto& con = station.console;
    try {
        showPatternListing(station, pattern);
    } catch (const files::FileError& error) {
        listingReport(con, error.code);
        return Confirmation::Refused;
    }
    return station.op.selectionCorrect() ? Confirmation::Accepted : Confirmation::Refused;
}

// Each entry in turn, between the files too as a transfer the partner waits in for the next
// name, until one is cancelled; then the end of the batch.
void sendEach(protocol::Station& station, std::size_t entries,
              const std::function<void(std::size_t, protocol::TransferFlags&)>& sendEntry) {
    protocol::TransferFlags flags;
    flags.batch = true;
    protocol::duringTransfer(station, [&] {
        for (std::size_t k = 0; k < entries; ++k) {
            sendEntry(k, flags);
            if (flags.abort) {
                break;
            }
        }
        protocol::endTheBatch(station, flags);
    });
}

}  // namespace

void sendPlainFile(protocol::Station& station, std::string_view name) {
    protocol::TransferFlags single;
    openAndSend(station, named(name), 1, single);
}

void sendSelection(protocol::Station& station, const Selection& selection, LineNames lineNames) {
    sendEach(station, selection.size(), [&](std::size_t k, protocol::TransferFlags& flags) {
        openAndSend(station, named(selection[k], lineNames), static_cast<int>(k + 1), flags);
    });
}

void sendBatch(protocol::Station& station, const std::vector<BatchFile>& files) {
    sendEach(station, files.size(), [&](std::size_t k, protocol::TransferFlags& flags) {
        openAndSend(station, files[k], static_cast<int>(k + 1), flags);
    });
}

void sendListFile(protocol::Station& station, std::string_view entry, LineNames lineNames) {
    ListSelection selection;
    try {
        selection = selectionFromListFile(station.dos, entry.substr(1));
    } catch (const files::FileError& error) {
        transmitOpenReport(station, entry, error.code);
        return;
    }
    sendEach(station, selection.size(), [&](std::size_t k, protocol::TransferFlags& flags) {
        const ListItem& item = selection[k];
        if (item.entry) {
            openAndSend(station, named(*item.entry, lineNames), static_cast<int>(k + 1), flags);
        } else {
            listItemReport(station, entry, item.line, item.item);
        }
    });
}

void showPatternListing(protocol::Station& station, std::string_view pattern) {
    auto& con = station.console;
    con.clear();
    con.place(3, 1);
    con.write("The following files have been selected:", true);
    con.endLine();
    // At most a selection's worth of names: 100 take 17 rows, so from row 5 they end by row 21
    // and the empty row and the question below stay on the screen.
    station.dos.listMatching(pattern, con, kSelectionSize);
    con.endLine();
}

void transmitOperation(protocol::Station& station) {
    auto& con = station.console;
    for (;;) {
        drawTransmitHeading(station);
        con.place(protocol::kMessageRow, 1);
        con.write("Enter name of file(s) to transmit: ");
        const std::string entry = con.typedLine();
        if (entry.empty()) {
            return;
        }
        if (entry.front() == '@') {
            sendListFile(station, entry);
            return;
        }
        if (entry == "?") {
            directory::directoryDisplay(con, station.dos);
            continue;
        }
        if (entry.find_first_of("*?") != std::string::npos) {
            if (confirmPattern(station, entry) == Confirmation::Refused) {
                continue;
            }
            // Taken from the screen before anything else is written on it.
            sendSelection(station, readBackSelection(con, entry));
            return;
        }
        sendPlainFile(station, entry);
        return;
    }
}

}  // namespace transfer
