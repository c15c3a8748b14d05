#include "transfer/transmit.h"

#include <functional>
#include <string>
#include <string_view>

#include "console/key.h"
#include "directory/directory_display.h"
#include "files/error.h"
#include "protocol/abort.h"
#include "protocol/sender.h"
#include "transfer/selection.h"
#include "transfer/transmit_reports.h"
#include "transfer/transmit_screen.h"

namespace transfer {

namespace {

enum class Confirmation { Accepted, Refused };

// The guarded step of one file: the existence test (a record-mode open would create a missing
// file), the record-mode open and the sender, whose own guard takes over at the first read.
void openAndSend(protocol::Station& station, std::string_view name, int position,
                 protocol::TransferFlags& flags) {
    try {
        station.dos.close(station.dos.openRead(name));
        const files::Handle file = station.dos.openRecords(name);
        flags.abort = false;
        protocol::sendOneFile(station, {name, file, position}, flags, &blockReadReport);
    } catch (const files::FileError& error) {
        transmitOpenReport(station, name, error.code);
    }
}

Confirmation confirmPattern(protocol::Station& station, std::string_view pattern) {
    auto& con = station.console;
    try {
        showPatternListing(station, pattern);
    } catch (const files::FileError& error) {
        listingReport(con, error.code);
        return Confirmation::Refused;
    }
    con.write("Is this selection correct(Y/N): ");
    for (;;) {
        switch (con.waitKey().code) {
            case 'Y':
            case 'y':
                return Confirmation::Accepted;
            case 'N':
            case 'n':
                return Confirmation::Refused;
            default:
                break;
        }
    }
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
    openAndSend(station, name, 1, single);
}

void sendSelection(protocol::Station& station, const Selection& selection) {
    sendEach(station, selection.size(), [&](std::size_t k, protocol::TransferFlags& flags) {
        openAndSend(station, selection[k], static_cast<int>(k + 1), flags);
    });
}

void sendListFile(protocol::Station& station, std::string_view entry) {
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
            openAndSend(station, *item.entry, static_cast<int>(k + 1), flags);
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
        con.place(6, 1);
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
