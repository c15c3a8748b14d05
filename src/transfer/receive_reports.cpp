/*
 * Puts a file error met while receiving on the receive screen and answers it with CAN. Both public
 * reports run through one helper and differ only in the spelling handed on for the generic text. A
 * missing file is turned away before the endings or the screen are touched; another code goes to
 * the endings first and is then displayed.
 */
#include "transfer/receive_reports.h"

#include <string>

#include "console/title_line.h"
#include "files/error.h"
#include "files/error_names.h"
#include "protocol/control.h"
#include "protocol/receive_texts.h"
#include "protocol/transfer_screen.h"
#include "serial/uart.h"
#include "transfer/error_text.h"

namespace transfer {

namespace {

// A code without a name, or whose name has an empty message, falls back to the generic text, the
// one place where the spelling matters.
std::string messageFor(int code, ManualSpelling spelling) {
    const files::ErrorName* name = files::errorName(code);
    return name != nullptr && !name->message.empty() ? std::string(name->message)
                                                     : genericErrorText(code, spelling);
}

ReportOutcome report(protocol::Station& station, const files::FileError& error,
                     ManualSpelling spelling) {
    if (error.code == files::kFileNotFound) {
        return ReportOutcome::NoFailure;
    }
    station.endings.failed(station.progress, "", error.code, error.cause);
    receiveNameDisplay(station, messageFor(error.code, spelling));
    return ReportOutcome::Reported;
}

}  // namespace

ReportOutcome receiveNameReport(protocol::Station& station, const files::FileError& error) {
    return report(station, error, ManualSpelling::Manual);
}

ReportOutcome receivedNameReport(protocol::Station& station, const files::FileError& error) {
    return report(station, error, ManualSpelling::Manaual);
}

void receiveNameDisplay(protocol::Station& station, std::string_view message) {
    auto& con = station.console;
    console::startScreen(con, protocol::receiveHeading(station.machine));
    con.place(protocol::kMessageRow, 1);
    con.write("ERROR : " + std::string(message));
    con.bell();
    con.standardPause();
    // The files are closed before CAN goes out, and the cursor is back on the message row for the
    // blank line that follows.
    station.dos.closeAll();
    con.place(protocol::kMessageRow, 1);
    serial::sendDirect(station.port, protocol::kCan);
    con.writeBlankLine();
    con.endLine();
}

}  // namespace transfer
