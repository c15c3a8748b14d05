#include "protocol/abort.h"

#include <algorithm>

#include "protocol/control.h"
#include "protocol/line_times.h"
#include "protocol/transfer_screen.h"
#include "serial/io_port.h"
#include "serial/line_quiet.h"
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
    if (kind == AbortKind::Local) {
        cancelPartner(station);
    } else {
        serial::sendDirect(station.port, kCan);
    }
    commonEnding(station);
}

void cancelPartner(Station& station) {
    // How often the operator is looked at meanwhile.
    constexpr std::chrono::microseconds kLook{100'000};
    serial::sendDirect(station.port, kCan);
    auto& clock = station.console.clock();
    const auto window = standAloneWindow(station);
    const auto end = clock.now() + 2 * station.pollBudget;
    for (auto now = clock.now(); now < end; now = clock.now()) {
        // Asked again (Escape, a line gone for good), the operator will not wait.
        if (station.op.cancelRequested()) {
            return;
        }
        auto next = serial::nextByteWithin(
            station.port, clock,
            std::min(kLook, std::chrono::duration_cast<std::chrono::microseconds>(end - now)));
        if (!next) {
            continue;
        }
        bool onlyAcks = true;
        std::uint8_t last = 0;
        // What the partner sends, read to its end (a line that never stops: to the stay's).
        for (; next && clock.now() < end;
             next = serial::nextByteWithin(station.port, clock, window)) {
            last = *next;
            onlyAcks = onlyAcks && last == kAck;
        }
        if (next || last == kCan) {
            return;
        }
        // An ACK answers a frame from before the cancel: the CAN is still to be read.
        if (!onlyAcks) {
            serial::sendDirect(station.port, kCan);
        }
    }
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
