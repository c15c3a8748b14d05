#include "app/command_run.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/command_status.h"
#include "app/command_terminal.h"
#include "app/oversized_files.h"
#include "app/progress_line.h"
#include "files/disk.h"
#include "files/dos.h"
#include "files/error.h"
#include "host/line/com1.h"
#include "host/services/host_clock.h"
#include "host/services/signalled_disk.h"
#include "host/services/signals.h"
#include "host/services/waiter.h"
#include "protocol/abort.h"
#include "protocol/station.h"
#include "serial/uart.h"
#include "settings/settings_file.h"
#include "trace/wire_trace.h"
#include "transfer/list_items.h"
#include "transfer/receive.h"
#include "transfer/selection.h"
#include "transfer/transmit.h"

namespace app {

namespace {

void complain(const std::string& message) {
    std::fprintf(stderr, "tavren: %s\n", message.c_str());
}

// The machine's setting from BAUDRATE.DAT as the menus would load it, or --speed.
void setLineSpeed(protocol::Station& station, const CommandOptions& options) {
    try {
        const auto values = settings::readSettingsFile(station.dos);
        if (settings::validSettings(values)) {
            for (std::size_t m = 0; m < values.size(); ++m) {
                station.speeds.at(m) = static_cast<float>(values.at(m));
            }
        }
    } catch (const files::FileError&) {
        // No readable settings file: the defaults, as at the menus' start-up.
    }
    if (options.speedIndex) {
        station.speeds.at(static_cast<std::size_t>(options.machine - 1)) =
            static_cast<float>(*options.speedIndex);
    }
}

// Several plain names: a batch of them in listing form, as a list file would give them.
void sendNames(protocol::Station& station, const std::vector<std::string>& names) {
    transfer::Selection selection;
    for (const auto& name : names) {
        try {
            selection.push_back(transfer::listingFormOfItem(name));
        } catch (const files::FileError& error) {
            station.endings.failed(station.progress, name, error.code);
            return;
        }
    }
    transfer::sendSelection(station, selection);
}

void send(protocol::Station& station, const CommandOptions& options) {
    const auto& names = options.names;
    const std::string& first = names.front();
    if (names.size() > 1) {
        sendNames(station, names);
    } else if (first.starts_with('@')) {
        transfer::sendListFile(station, first);
    } else if (hasWildcard(first)) {
        try {
            transfer::showPatternListing(station, first);
        } catch (const files::FileError& error) {
            station.endings.failed(station.progress, first, error.code);
            complain(error.code == files::kFileNotFound
                         ? "no file matches " + first
                         : "the drive of " + first + " cannot be listed");
            return;
        }
        transfer::sendSelection(station, transfer::readBackSelection(station.console, first));
    } else {
        transfer::sendPlainFile(station, first);
    }
}

void receive(protocol::Station& station, const CommandOptions& options,
             const CommandTerminal& terminal) {
    const std::string& entry = options.names.front();
    if (!hasWildcard(entry)) {
        protocol::setUpLine(station);
        if (transfer::receiveSingleEntry(station, entry) == transfer::Naming::StartOver) {
            // The existing file is kept: the partner is told as at Escape.
            protocol::abortTransfer(station, protocol::AbortKind::Local, std::nullopt);
        }
    } else {
        protocol::setUpLine(station);
        transfer::receiveBatchEntry(station, entry);
    }
    if (terminal.keptFile()) {
        complain(plainName(*terminal.keptFile()) +
                 " exists and was left as it was (--overwrite replaces it)");
    }
}

int runOnHost(const CommandOptions& options) {
    if (options.command == Command::Send) {
        if (const auto name = firstOversizedFile(options)) {
            complain(*name + " has more than 32,767 blocks: too large to send (error 6)");
            return kFileFailure;
        }
    }
    host::Waiter waiter;
    std::unique_ptr<host::Com1> com1;
    try {
        com1 =
            host::openCom1(options.host.com1, waiter, options.host.tracePath,
                           options.speedIndex ? host::StdioRate::AsSet : host::StdioRate::AsFound);
    } catch (const host::Com1Error& error) {
        complain(error.message);
        return kLineUnavailable;
    } catch (const trace::TraceError& error) {
        complain(error.message);
        return kBadUsage;
    }
    if (options.host.com1.starts_with("pty")) {
        complain(com1->description());
    }
    host::HostClock clock(waiter);
    const bool sending = options.command == Command::Send;
    CommandTerminal terminal(clock, options.overwrite,
                             options.timeout
                                 ? std::optional<std::chrono::milliseconds>(*options.timeout)
                                 : std::nullopt);
    console::Console con(terminal, clock, std::chrono::microseconds{options.host.pauseStepUs});
    host::SignalledDisk disk(waiter);
    files::Dos dos(disk, driveMapOf(options.host));
    if (options.stripPadding) {
        dos.setRecordPadding(files::RecordPadding::Strip);
    }
    protocol::Station station{con, dos, com1->port()};
    ProgressLine line(station.progress, station.endings, clock, sending,
                      ::isatty(STDERR_FILENO) == 1, options.list);
    terminal.watch(station.progress, station.endings, [&] { line.update(); });
    const host::Waiter::Hook timeoutWake =
        waiter.addDeadline([&terminal] { return terminal.timeoutAt(); });
    station.pollBudget = std::chrono::milliseconds{options.host.pollBudgetMs};
    if (options.timeout) {
        station.silentReplyEscape = *options.timeout;
    }
    station.machine = options.machine;
    setLineSpeed(station, options);
    station.snapshot = serial::takeSnapshot(station.port);

    bool interrupted = false;
    try {
        if (sending) {
            send(station, options);
        } else {
            receive(station, options, terminal);
        }
    } catch (const host::Interrupted&) {
        // The ends have sent the partner the local abort's CAN on the way out.
        station.endings.add(station.progress, protocol::Outcome::LocalAbort);
        interrupted = true;
    }
    line.update();
    serial::restoreSnapshot(station.port, station.snapshot);
    if (const int code = dos.closeAll(); code != 0) {
        complain("a file could not be closed (error " + std::to_string(code) + ")");
        return kFileFailure;
    }
    if (const std::string traceError = com1->status().traceError; !traceError.empty()) {
        complain(traceError);
    }
    const ExitStatus status =
        interrupted ? kLocalAbort : exitStatusOf(station.endings.files, terminal.timedOut());
    if (line.outputFailure()) {
        // The names are lost: a caller that reads them must not take the run for a success.
        complain(*line.outputFailure());
        return status == kAllDelivered ? kOtherFailure : status;
    }
    return status;
}

}  // namespace

int runCommand(const CommandOptions& options) {
    host::installSignalHandlers();
    try {
        return runOnHost(options);
    } catch (const host::Interrupted&) {
        return kLocalAbort;
    } catch (const files::FileError& error) {
        complain("file error " + std::to_string(error.code));
        return kFileFailure;
    } catch (const std::exception& error) {
        complain(error.what());
        return kOtherFailure;
    }
}

}  // namespace app
