/*
 * Runs the receive item: asks for a name, receives one file or a batch, and decides where to go
 * next. Each step returns a Naming value, and receiveOperation acts on it by leaving, redrawing
 * the screen or asking again. File errors arrive as exceptions and are turned into reports here,
 * so the operator can name another file.
 */
#include "transfer/receive.h"

#include <string>

#include "console/title_line.h"
#include "directory/directory_display.h"
#include "files/error.h"
#include "protocol/receive_texts.h"
#include "protocol/receiver.h"
#include "protocol/transfer_screen.h"
#include "transfer/receive_naming.h"
#include "transfer/receive_pattern.h"
#include "transfer/receive_reports.h"

namespace transfer {

namespace {

void drawReceiveScreen(protocol::Station& station) {
    station.console.clear();
    protocol::setUpLine(station);
    console::startScreen(station.console, protocol::receiveHeading(station.machine));
}

// Asks before the typed file is replaced; false when the operator keeps it. Fails with 53 when
// there is no such file.
bool replaceExisting(protocol::Station& station, const std::string& entry) {
    auto& dos = station.dos;
    // Opening for reading is the test for existence: a missing file throws here, before any
    // question is asked or anything is removed.
    dos.close(dos.openRead(entry));
    if (!station.op.replaceExisting(entry, protocol::ExistingFile::Typed)) {
        return false;
    }
    dos.remove(entry);
    return true;
}

}  // namespace

Naming receiveSingleEntry(protocol::Station& station, const std::string& entry) {
    bool settled = false;
    for (;;) {
        try {
            if (!settled) {
                // Set before the attempt, not after it: when the file is missing, replaceExisting
                // throws, and the second pass must go straight to receiving. Set later, the loop
                // would hit the same error again and again.
                settled = true;
                if (!replaceExisting(station, entry)) {
                    return Naming::StartOver;
                }
            }
            protocol::receiveSingleFile(station, entry);
            return Naming::MachineMenu;
        } catch (const files::FileError& error) {
            // 53: nothing there to replace; the loop goes on with the receiver's open.
            if (receiveNameReport(station, error) == ReportOutcome::Reported) {
                return Naming::AskAgain;
            }
        }
    }
}

Naming receiveBatchEntry(protocol::Station& station, const std::string& entry) {
    const auto pattern = receivePatternOf(entry);
    if (!pattern) {
        receiveNameDisplay(station, "INVALID FILENAME SPECIFIED");
        return Naming::AskAgain;
    }
    BatchFileOpener opener(station, pattern->drivePrefix);
    try {
        const auto end =
            protocol::receiveBatch(station, pattern->drivePrefix, pattern->pattern, opener);
        // Only RestartNaming brings the receive screen back; any other end of the batch leads to
        // the menu.
        return end == protocol::BatchEnd::RestartNaming ? Naming::StartOver : Naming::MachineMenu;
    } catch (const files::FileError& error) {
        receiveNameReport(station, error);
        return Naming::AskAgain;
    }
}

namespace {

Naming askForEntry(protocol::Station& station) {
    auto& con = station.console;
    con.place(protocol::kMessageRow, 1);
    con.write("Enter name for receive file(s): ");
    const std::string entry = con.typedLine();
    if (entry.empty()) {
        return Naming::MachineMenu;
    }
    // Tested before the wildcards, as a lone "?" would otherwise be taken for a batch pattern.
    if (entry == "?") {
        directory::directoryDisplay(con, station.dos);
        return Naming::StartOver;
    }
    // "B:LETTER.TXT" goes on as a single file, "*.TXT" as a batch.
    if (entry.find_first_of("*?") == std::string::npos) {
        return receiveSingleEntry(station, entry);
    }
    return receiveBatchEntry(station, entry);
}

}  // namespace

void receiveOperation(protocol::Station& station) {
    for (;;) {
        drawReceiveScreen(station);
        Naming next = askForEntry(station);
        // AskAgain repeats the question on the screen as it stands; StartOver leaves this loop and
        // has the outer one draw the screen afresh.
        while (next == Naming::AskAgain) {
            next = askForEntry(station);
        }
        if (next == Naming::MachineMenu) {
            return;
        }
    }
}

}  // namespace transfer
