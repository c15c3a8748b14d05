/*
 * Shows the failures met around sending and, where a transfer has to stop, ends it. The reports
 * that take a station record the failure in its endings first, then write the message with a bell,
 * and hand over to the common ending last. listingReport gets only a console: it records nothing
 * and returns after the long pause.
 */
#include "transfer/transmit_reports.h"

#include <string>

#include "files/error.h"
#include "files/error_names.h"
#include "protocol/abort.h"
#include "protocol/control.h"
#include "serial/uart.h"
#include "transfer/error_text.h"
#include "transfer/transmit_screen.h"

namespace transfer {

namespace {

// A code with no entry, or whose entry is not flagged namedWhenSending, falls back to the generic
// text.
std::string diskMessage(int code) {
    const files::ErrorName* name = files::errorName(code);
    return name != nullptr && name->namedWhenSending ? std::string(name->message)
                                                     : genericErrorText(code);
}

void showError(console::Console& con, int row, const std::string& message) {
    con.place(row, 1);
    con.write("ERROR : " + message);
    con.bell();
}

}  // namespace

void transmitOpenReport(protocol::Station& station, std::string_view currentName, int code) {
    station.endings.failed(station.progress, currentName, code);
    drawTransmitHeading(station);
    showError(station.console, 6,
              code == files::kFileNotFound
                  ? "SPECIFIED FILE DOES NOT EXIST (" + std::string(currentName) + ")"
                  : diskMessage(code));
    protocol::commonEnding(station);
}

void listItemReport(protocol::Station& station, std::string_view entry, std::size_t line,
                    std::string_view item) {
    const std::string where = std::string(entry) + " line " + std::to_string(line);
    station.endings.failed(station.progress,
                           item.empty() ? where : where + ": " + std::string(item),
                           files::kBadFileName);
    drawTransmitHeading(station);
    showError(station.console, 6, "INVALID FILENAME ON LINE " + std::to_string(line));
    protocol::commonEnding(station);
}

void blockReadReport(protocol::Station& station, files::Handle file, int code) {
    station.endings.failed(station.progress, "", code);
    // No heading is drawn here, so the transfer screen stays above the message.
    showError(station.console, 20, diskMessage(code));
    station.dos.close(file);
    serial::sendDirect(station.port, protocol::kCan);
    protocol::commonEnding(station);
}

void listingReport(console::Console& console, int code) {
    console.endLine();
    console.write(code == files::kFileNotFound ? "No files matching ...." : "Disk I/O Error", true);
    console.bell();
    console.longPause();
}

}  // namespace transfer
