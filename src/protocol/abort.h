#pragma once

#include <optional>

#include "console/ending.h"
#include "files/dos.h"
#include "protocol/station.h"

namespace protocol {

enum class AbortKind { Local, Remote };

// Local or remote abort: closes the transfer file, shows the message with the bell at row 20,
// sends CAN (after a local abort as cancelPartner does) and runs the common ending. The caller sets
// its own abort and batch flags.
void abortTransfer(Station& station, AbortKind kind, std::optional<files::Handle> transferFile);

// The CAN of an end that cancels first and leaves (its operator, a sync loss). A CAN lost or
// absorbed into a damaged frame would leave the partner waiting, so the end stays on the line
// for two poll budgets and answers what the partner still sends (a NAK, a frame) with CAN
// again; the partner's own CAN shows that it has heard, and ends the stay at once, as does the
// operator's cancel asked again.
void cancelPartner(Station& station);

// The standard pause, close all files, and row 6 wiped.
void commonEnding(Station& station);

// For a program that is being ended (a signal) in the middle of a transfer: the local abort's
// CAN, so that the partner stops at once instead of waiting for its own operator; none once the
// transfer is settled. It never waits
// on a line that does not take it: the transmitter is looked at a bounded number of times and
// the CAN is dropped when it stays busy. Nothing is drawn and no file is touched.
void leaveTransfer(Station& station);

// Runs one transfer (or a batch of them) in the phase Running; when the program is
// ended in its middle, the partner is sent the CAN on the way out. Nested runs send it once.
template <typename Step>
auto duringTransfer(Station& station, Step step) -> decltype(step()) {
    if (transferRuns(station)) {
        return step();
    }
    struct Mark {
        Station& station;
        explicit Mark(Station& s) : station(s) { station.phase = TransferPhase::Running; }
        ~Mark() {
            station.phase = transferSettled(station) ? TransferPhase::Settled : TransferPhase::Idle;
        }
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
    } mark(station);
    try {
        return step();
    } catch (const console::ProgramEnding&) {
        leaveTransfer(station);
        throw;
    }
}

}  // namespace protocol
