#include "transfer/receive_reports.h"

#include <array>
#include <string>

#include "console/title_line.h"
#include "files/error.h"
#include "protocol/control.h"
#include "protocol/receive_texts.h"
#include "serial/uart.h"
#include "transfer/error_text.h"

namespace transfer {

namespace {

struct Message {
    int code;
    std::string_view text;
};

constexpr std::array<Message, 6> kMessages{{
    {files::kDeviceIoError, "DEVICE I/O ERROR"},
    {files::kDiskFull, "DISK IS FULL"},
    {files::kBadFileName, "INVALID FILENAME"},
    {files::kWriteProtected, "DISK IS WRITE PROTECTED"},
    {files::kDiskNotReady, "DISK DRIVE NOT READY"},
    {files::kDiskMediaError, "DISK MEDIA ERROR"},
}};

std::string messageFor(int code, ManualSpelling spelling) {
    for (const auto& message : kMessages) {
        if (message.code == code) {
            return std::string(message.text);
        }
    }
    return genericErrorText(code, spelling);
}

ReportOutcome report(protocol::Station& station, int code, ManualSpelling spelling) {
    if (code == files::kFileNotFound) {
        return ReportOutcome::NoFailure;
    }
    station.endings.failed(station.progress, "", code);
    receiveNameDisplay(station, messageFor(code, spelling));
    return ReportOutcome::Reported;
}

}  // namespace

ReportOutcome receiveNameReport(protocol::Station& station, int code) {
    return report(station, code, ManualSpelling::Manual);
}

ReportOutcome receivedNameReport(protocol::Station& station, int code) {
    return report(station, code, ManualSpelling::Manaual);
}

void receiveNameDisplay(protocol::Station& station, std::string_view message) {
    auto& con = station.console;
    console::startScreen(con, protocol::receiveHeading(station.machine));
    con.place(6, 1);
    con.write("ERROR : " + std::string(message));
    con.bell();
    con.standardPause();
    station.dos.closeAll();
    con.place(6, 1);
    serial::sendDirect(station.port, protocol::kCan);
    con.writeBlankLine();
    con.endLine();
}

}  // namespace transfer
