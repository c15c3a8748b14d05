#pragma once

#include <string_view>

#include "files/error.h"
#include "protocol/station.h"

namespace transfer {

// Code 53 (the file to be replaced is not there) is no failure: nothing is shown and the caller
// carries on opening the file. Any other code has been shown and answered with CAN.
enum class ReportOutcome { NoFailure, Reported };

// The error's cause goes to the endings beside its code; the screen shows the code's message.
// The report that guards single-file naming, the receiver's open and its block writes. After a
// reported failure the receive question is asked again on row 6.
ReportOutcome receiveNameReport(protocol::Station& station, const files::FileError& error);

// The report that guards open received file. After a reported failure naming starts over from
// the receive screen.
ReportOutcome receivedNameReport(protocol::Station& station, const files::FileError& error);

// The receive-name report's display with a message of its own: the receive screen's heading,
// "ERROR : " and the message with the bell, the pause, every file closed, CAN, row 6 wiped.
void receiveNameDisplay(protocol::Station& station, std::string_view message);

}  // namespace transfer
