#include "protocol/abort.h"

#include "protocol/control.h"
#include "protocol/transfer_screen.h"
#include "serial/io_port.h"
#include "serial/uart.h"

namespace protocol {

void abortTransfer(Station& station, AbortKind kind, std::optional<files::Handle> transferFile) {
    station.endings.add(station.progress,
                        kind == AbortKind::Local ? Outcome::LocalAbort : Outcome::RemoteAbort);
    if (transferFile) {
        station.dos.close(*transferFile);
    }
    auto& con = station.console;
    // Row 20 is blank here but after an end message, which a silent partner's Escape follows.
    con.place(kEndRow, 1);
    con.writeBlankLine();
    con.place(kEndRow, 1);
    con.write(kind == AbortKind::Local ? "Local ABORT detected" : "Remote ABORT detected");
    con.bell();
    serial::sendDirect(station.port, kCan);
    commonEnding(station);
}

void commonEnding(Station& station) {
    auto& con = station.console;
    con.standardPause();
    station.dos.closeAll();
    con.place(kMessageRow, 1);
    con.writeBlankLine();
    con.endLine();
}

void leaveTransfer(Station& station) {
    // A transmitter still busy after this many looks will not take the CAN.
    constexpr int kTransmitterLooks = 10'000;
    if (station.phase != TransferPhase::Running) {
        return;
    }
    for (int look = 0; look < kTransmitterLooks; ++look) {
        if ((station.port.in(serial::kLsr)&serial::kLsrTransmitEmpty) != 0) {
            station.port.out(serial::kData, kCan);
            return;
        }
    }
}

}  // namespace protocol
