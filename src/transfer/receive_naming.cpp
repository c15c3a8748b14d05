#include "transfer/receive_naming.h"

#include "console/title_line.h"
#include "directory/directory_display.h"
#include "files/dos_name.h"
#include "files/error.h"
#include "protocol/receive_texts.h"
#include "protocol/transfer_screen.h"
#include "transfer/receive_reports.h"

namespace transfer {

namespace {

// The name bytes come from the line: with the entry's drive prefix they make a DOS name by the
// rule every typed name meets, or nothing. A ":" among them would be read as a drive prefix of
// their own; a "/" would make a host path of a command line's name.
void refuseNonDosName(std::string_view fullName, std::string_view receivedPart) {
    std::optional<std::string> fault;
    if (const auto colon = receivedPart.find(':'); colon != std::string_view::npos) {
        fault = "':' is a character no DOS name holds";
    } else {
        fault = files::nameFault(fullName);
    }
    if (fault) {
        throw files::FileError{files::kBadFileName,
                               "the name \"" + files::escapedBytes(fullName) +
                                   "\" from the line is no DOS name: " + *fault};
    }
}

}  // namespace

protocol::ReceivedFile BatchFileOpener::open(const std::string& fileName) {
    std::string name = fileName;
    bool settled = false;
    for (;;) {
        try {
            if (!settled) {
                settled = true;
                refuseNonDosName(name, std::string_view(name).substr(drivePrefix_.size()));
                // Named before it is on the line, for an ending that comes while it is being
                // settled.
                station_.progress.name = fileName;
                if (!settleExisting(name)) {
                    return protocol::ReceivedFile::without(protocol::NameWaitOutcome::LocalAbort);
                }
            }
            const files::Handle file = station_.dos.openNewRecords(name);
            drawReadyScreen();
            return {protocol::NameWaitOutcome::Continue, name, file};
        } catch (const files::FileError& error) {
            // 53: nothing there to replace; the loop goes on with the open.
            if (receivedNameReport(station_, error) == ReportOutcome::Reported) {
                return protocol::ReceivedFile::without(protocol::NameWaitOutcome::RestartNaming);
            }
        }
    }
}

bool BatchFileOpener::settleExisting(std::string& name) {
    auto& con = station_.console;
    auto& dos = station_.dos;
    dos.close(dos.openRead(name));
    if (station_.op.replaceExisting(name, protocol::ExistingFile::Arriving)) {
        dos.remove(name);
        return true;
    }
    for (;;) {
        std::string replacement = station_.op.replacementName();
        if (replacement.empty()) {
            return false;
        }
        if (replacement == "?") {
            directory::directoryDisplay(con, dos);
            con.clear();
            console::writeTitleLine(con);
            con.place(protocol::kMessageRow, 1);
            continue;
        }
        name = std::move(replacement);
        // The replacement starts empty: no tail of an older file survives behind the blocks.
        dos.remove(name);
        return true;
    }
}

void BatchFileOpener::drawReadyScreen() {
    auto& con = station_.console;
    console::startScreen(con, protocol::receiveHeading(station_.machine));
    con.place(protocol::kMessageRow, 1);
}

}  // namespace transfer
