#include "app/command_run.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "app/command_banner.h"
#include "app/command_operator.h"
#include "app/command_settings.h"
#include "app/command_status.h"
#include "app/command_steps.h"
#include "app/host_session.h"
#include "app/keyless_terminal.h"
#include "app/oversized_files.h"
#include "app/progress_line.h"
#include "app/receive_leftovers.h"
#include "app/send_checks.h"
#include "files/disk.h"
#include "files/dos.h"
#include "files/error.h"
#include "files/error_names.h"
#include "host/line/com1.h"
#include "host/line/line_status.h"
#include "host/services/signals.h"
#include "protocol/station.h"
#include "serial/uart.h"
#include "settings/line_speeds.h"
#include "settings/settings_file.h"

namespace app {

namespace {

// The machine's setting from BAUDRATE.DAT as the menus would load it, or --speed. The file's
// speed goes nowhere when --speed is given or the line keeps the speed it was handed.
void setLineSpeed(protocol::Station& station, files::Dos& dos, const CommandOptions& options) {
    station.speeds = commandSpeeds(dos, !options.speedIndex && options.host.com1 != "-");
    if (options.speedIndex) {
        station.speeds.at(static_cast<std::size_t>(options.machine - 1)) =
            static_cast<float>(*options.speedIndex);
    }
}

// Each file to send read before the line is opened, and a list file's names looked at; the
// status of a refusal, which is said, or 0.
int refusedToSend(const CommandOptions& options) {
    if (options.command != Command::Send) {
        return 0;
    }
    files::PosixDisk disk;
    files::Dos dos(disk, driveMapOf(options.host), files::HostPaths::Taken);
    const auto refusals = unreadableToSend(dos, options);
    for (const auto& refusal : refusals) {
        complain(refusal);
    }
    if (!refusals.empty()) {
        return kFileFailure;
    }
    const auto shortened = shortenedListItems(dos, options);
    for (const auto& refusal : shortened) {
        complain(refusal);
    }
    if (!shortened.empty()) {
        return kBadUsage;
    }
    if (const auto name = firstOversizedFile(options)) {
        complain(*name + " has " + std::string(files::errorWords(files::kOverflow)) +
                 ": too large to send (error " + std::to_string(files::kOverflow) + ")");
        return kFileFailure;
    }
    return 0;
}

// --into is drive A: for the received files; the settings stay where the drives say.
HostOptions sessionOptions(const CommandOptions& options) {
    HostOptions host = options.host;
    if (!options.into.empty()) {
        host.drives['A'] = options.into;
    }
    return host;
}

// A command on its line: the line opened, the steps run, the status from how they ended.
// The session as the options want it: padding stripped from what arrives, a new
// pseudo-terminal's name said for the partner to open.
void prepareSession(HostSession& session, const CommandOptions& options) {
    if (options.stripPadding) {
        session.dos.setRecordPadding(files::RecordPadding::Strip);
    }
    if (options.host.com1.starts_with("pty")) {
        complain(session.com1->description());
    }
}

// What the ends publish reaches the progress line and the operator's time-out: each ending
// stamped as it comes, beside its note in the wire trace; the progress drawn at every look for
// a cancel; a line lost for good a cancel.
void watchTheEnds(HostSession& session, ProgressLine& line, CommandOperator& op) {
    protocol::Station& station = session.station;
    station.endings.onEnded = [noteInTrace = station.endings.onEnded,
                               &line](const protocol::FinishedFile& file) {
        if (noteInTrace) {
            noteInTrace(file);
        }
        line.ended(file);
    };
    op.watch(
        session.clock, station.progress, station.endings, [&line] { line.update(); },
        [&line](std::string_view text) { line.notice(text); },
        [&session] { return session.com1->status().state == host::LineState::Lost; });
}

// The station for the command: its waits, machine and line speed; the banner that names the
// line, its speed and the machine; the UART's settings kept to be given back.
void setUpStation(HostSession& session, const CommandOptions& options) {
    protocol::Station& station = session.station;
    if (options.timeout) {
        station.silentReplyEscape = *options.timeout;
    }
    station.machine = options.machine;
    files::Dos settings(session.disk, driveMapOf(options.host));
    setLineSpeed(station, settings, options);
    const bool rateAsFound = options.host.com1 == "-" && !options.speedIndex;
    complain(commandBanner(options, session.com1->status().address,
                           rateAsFound ? std::nullopt
                                       : std::optional<int>(settings::bitsPerSecond(
                                             protocol::lineSpeedIndex(station)))));
    station.snapshot = serial::takeSnapshot(station.port);
}

// The transmit or receive steps; true when a signal ended them before the transfer settled.
bool interruptedSteps(protocol::Station& station, const CommandOptions& options,
                      CommandOperator& op) {
    try {
        runCommandSteps(station, options, op);
    } catch (const host::Interrupted&) {
        // Ended in the linger after the transfer's last answer, what was delivered stands;
        // before it, the ends have sent the partner the local abort's CAN on the way out.
        if (!protocol::transferSettled(station)) {
            station.endings.add(station.progress, protocol::Outcome::LocalAbort);
            return true;
        }
    }
    return false;
}

// The UART given back, every file closed and a receive's empty leftovers gone; the status of a
// file that would not close, or nothing.
std::optional<int> closeDown(HostSession& session,
                             const std::optional<ReceiveLeftovers>& leftovers) {
    protocol::Station& station = session.station;
    serial::restoreSnapshot(station.port, station.snapshot);
    const int closeCode = session.dos.closeAll();
    if (leftovers) {
        leftovers->removeEmpty(session.dos, station.endings);
    }
    if (closeCode != 0) {
        complain("a file could not be closed (error " + std::to_string(closeCode) + ")");
        return kFileFailure;
    }
    return std::nullopt;
}

// The exit status from how the files ended, after a word on a trace that stopped, a line that
// is gone and names that could not be written.
int commandStatus(HostSession& session, const CommandOptions& options, const CommandOperator& op,
                  const ProgressLine& line, bool interrupted) {
    if (const std::string traceError = session.com1->status().traceError; !traceError.empty()) {
        complain(traceError);
    }
    if (op.lineLost()) {
        complain(options.host.com1 == "-"
                     ? "standard input or output was closed: the line is gone"
                     : session.com1->status().address +
                           ": the line is gone and is not opened again (its name may be another "
                           "line's now)");
        return kLineUnavailable;
    }
    const ExitStatus status =
        interrupted ? kLocalAbort : exitStatusOf(session.station.endings.files, op.timedOut());
    if (line.outputFailure()) {
        // The names are lost: a caller that reads them must not take the run for a success.
        complain(*line.outputFailure());
        return status == kAllDelivered ? kOtherFailure : status;
    }
    return status;
}

int runCommandOnLine(const CommandOptions& options) {
    if (const int refused = refusedToSend(options); refused != 0) {
        return refused;
    }
    CommandOperator op(options.overwrite,
                       options.timeout ? std::optional<std::chrono::milliseconds>(*options.timeout)
                                       : std::nullopt);
    HostSession session(
        sessionOptions(options), [](host::Waiter&) { return std::make_unique<KeylessTerminal>(); },
        &op, files::HostPaths::Taken,
        options.speedIndex ? host::StdioRate::AsSet : host::StdioRate::AsFound);
    prepareSession(session, options);
    const bool sending = options.command == Command::Send;
    ProgressLine line(
        session.station.progress, session.station.endings, session.clock, sending,
        ::isatty(STDERR_FILENO) == 1, options.list,
        [&op, &options] { return op.timedOut() ? options.timeout : std::nullopt; },
        [&session](const protocol::FinishedFile& file) {
            return session.dos.lengthOnDisk(file.name);
        },
        [&session, &op] {
            return LineFindings{session.com1 ? session.com1->status().speedGuess : std::string(),
                                op.changedBytes()};
        });
    watchTheEnds(session, line, op);
    const host::Waiter::Hook timeoutWake =
        session.waiter.addDeadline([&op] { return op.timeoutAt(); });
    setUpStation(session, options);

    std::optional<ReceiveLeftovers> leftovers;
    if (!sending) {
        leftovers.emplace(session.dos, options);
    }
    const bool interrupted = interruptedSteps(session.station, options, op);
    line.update();
    if (const auto failed = closeDown(session, leftovers)) {
        return *failed;
    }
    return commandStatus(session, options, op, line, interrupted);
}

}  // namespace

int runCommand(const CommandOptions& options) {
    try {
        return runCommandOnLine(options);
    } catch (host::Com1Error& error) {
        // The line that would not open was not chosen: say so beside why.
        if (!options.host.com1Given) {
            error.message += " (no --com1 given: " + options.host.com1 + " is the default)";
        }
        throw;
    }
}

}  // namespace app
