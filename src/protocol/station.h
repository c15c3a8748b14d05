#pragma once

#include <chrono>

#include "console/console.h"
#include "files/dos.h"
#include "protocol/operator.h"
#include "protocol/progress.h"
#include "serial/io_port.h"
#include "serial/uart.h"
#include "settings/line_speeds.h"

namespace protocol {

// Where the line stands in the transfers: whether a program ended now owes the partner a CAN,
// and whether what the last transfer delivered stands.
enum class TransferPhase {
    // No transfer has run, or the last one ended before its last frame was answered.
    Idle,
    // A transfer runs (duringTransfer): the program ended now owes the partner a CAN.
    Running,
    // It runs on after its last frame was answered: a program ended in the linger owes the
    // partner no CAN, and what it delivered stands.
    Lingering,
    // The last transfer ended after its last frame was answered.
    Settled,
};

// The program-wide state and the services every operation works through. Owned by the
// program entry and passed by reference; nothing else is global.
struct Station {
    console::Console& console;
    files::Dos& dos;
    serial::IoPort& port;
    // Who the steps ask, tell and take a cancel from.
    Operator& op;
    // The receiving end's wait for each byte of a frame.
    std::chrono::milliseconds pollBudget{3000};
    // How long a sender's wait for a reply must have seen no byte before the operator's cancel
    // (Escape at the console) may leave it.
    std::chrono::milliseconds silentReplyEscape{10'000};

    settings::LineSpeeds speeds = settings::kDefaultSpeeds;
    int machine = 0;  // current machine number, set by the machine menus
    serial::UartSnapshot snapshot{};
    // What the sender and the receiver publish of the file on the line.
    TransferProgress progress{};
    TransferPhase phase = TransferPhase::Idle;
    // How each file ended, published by the ends and the error reports.
    TransferEndings endings{};
    // Set once a sender found that the line runs faster than the rate it vouches for: its
    // timing is not trusted again.
    bool rateDoubted = false;
};

// Whether a transfer runs, settled or not.
inline bool transferRuns(const Station& station) {
    return station.phase == TransferPhase::Running || station.phase == TransferPhase::Lingering;
}

// Whether the last frame of the transfer that runs, or that ran last, was answered.
inline bool transferSettled(const Station& station) {
    return station.phase == TransferPhase::Lingering || station.phase == TransferPhase::Settled;
}

// The last frame of a transfer is answered.
inline void settleTransfer(Station& station) {
    station.phase = transferRuns(station) ? TransferPhase::Lingering : TransferPhase::Settled;
}

// What the line vouches for of its timing, unless a sender found it runs faster.
inline serial::LineTiming lineTiming(const Station& station) {
    return station.rateDoubted ? serial::LineTiming::Unknown : station.port.timing();
}

// The line-speed index of the current machine.
inline int lineSpeedIndex(const Station& station) {
    return settings::roundIndex(station.speeds.at(static_cast<std::size_t>(station.machine - 1)));
}

// Programs COM1 for the current machine's line speed.
inline void setUpLine(Station& station) {
    serial::lineSetup(station.port, settings::bitsPerSecond(lineSpeedIndex(station)));
}

}  // namespace protocol
