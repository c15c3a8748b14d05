/*
 * Chooses between the command form and the menu program, runs it and returns the process exit
 * status. A command word as first argument hands the rest of the arguments to runCommandProgram;
 * otherwise the host options are parsed here and runOnHost builds the host objects and runs the
 * station. Help and version requests are answered before any line or terminal is opened. Errors
 * that escape are caught in runProgram, after the objects of runOnHost have been destroyed, so
 * messages are printed once the terminal object is gone.
 */
#include "app/program.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/command_options.h"
#include "app/command_run.h"
#include "app/host_options.h"
#include "app/standard_output.h"
#include "app/station_run.h"
#include "app/status_text.h"
#include "console/console.h"
#include "files/disk.h"
#include "files/dos.h"
#include "files/error.h"
#include "host/line/com1.h"
#include "host/services/host_clock.h"
#include "host/services/signalled_disk.h"
#include "host/services/signals.h"
#include "host/services/waiter.h"
#include "host/terminal/curses_terminal.h"
#include "protocol/station.h"
#include "trace/wire_trace.h"
#include "version.h"

namespace app {

namespace {

// Also given when the line, the terminal or the wire trace fails with its own error, not just for
// bad arguments.
constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;

void complain(const std::string& message) {
    std::fprintf(stderr, "tavren: %s\n", message.c_str());
}

// Everything the program needs from the host, set up in order and given back in reverse.
// `traceError` says why the wire trace stopped, for a report after the terminal is back.
int runOnHost(const HostOptions& options, std::string& traceError) {
    // Declared first so that it is destroyed last: the line, terminal, clock and disk below are
    // all built on it.
    host::Waiter waiter;
    const std::unique_ptr<host::Com1> com1 =
        host::openCom1(options.com1, waiter, options.tracePath);
    // Made after the line is open, so a line that fails to open throws before the terminal is
    // touched.
    host::CursesTerminal terminal(waiter);
    host::HostClock clock(waiter);
    console::Console con(terminal, clock, std::chrono::microseconds{options.pauseStepUs});
    host::SignalledDisk disk(waiter);
    files::Dos dos(disk, driveMapOf(options));
    protocol::Station station{con, dos, com1->port()};
    station.pollBudget = std::chrono::milliseconds{options.pollBudgetMs};
    // The lambda holds references, so each call reads the line's status and the station's progress
    // as they are at that moment.
    terminal.setStatusSource([&com1, &station, &clock] {
        return statusText(com1->status(), station.progress, clock.now());
    });
    const int closeCode = runStation(station);
    // Copied out while com1 still exists; the caller can print it only after this function has
    // returned.
    traceError = com1->status().traceError;
    return closeCode;
}

// --help or --version: the text on standard output.
int answerRequest(HostOptions::Request request, const std::string& usage) {
    const std::string text = request == HostOptions::Request::Help
                                 ? usage
                                 : "tavren " + std::string(kTavrenVersion) + "\n";
    // A result here means the write failed, and holds the message for it. Failed help output
    // therefore ends with status 1 instead of 0.
    if (const auto failure = writeStandardOutput(text)) {
        complain(*failure);
        return kFailureStatus;
    }
    return 0;
}

// `tavren send ...` and `tavren receive ...`; argv[0] is the command word.
int runCommandProgram(Command command, int argc, char** argv) {
    CommandOptions options;
    try {
        options = parseCommandOptions(command, argc, argv);
    } catch (const OptionError& error) {
        complain(error.message);
        return kUsageStatus;
    }
    // Checked before runCommand, so that asking for help does not start a transfer.
    if (options.host.request != HostOptions::Request::Run) {
        return answerRequest(options.host.request, commandUsage(command));
    }
    return runCommand(options);
}

}  // namespace

int runProgram(int argc, char** argv) {
    if (argc > 1) {
        // Dropping the program name makes the command word argv[0], where getopt expects a program
        // name. For "tavren send A.TXT" the command gets argc 2 and its options and names start at
        // index 1.
        if (const auto command = commandNamed(argv[1])) {
            return runCommandProgram(*command, argc - 1, argv + 1);
        }
    }
    HostOptions options;
    try {
        options = parseHostOptions(argc, argv);
    } catch (const OptionError& error) {
        complain(error.message);
        return kUsageStatus;
    }
    if (options.request != HostOptions::Request::Run) {
        return answerRequest(options.request, usageText());
    }
    // Installed once the options are accepted and before the host is set up, so a signal during a
    // run can come out as host::Interrupted below.
    host::installSignalHandlers();
    try {
        std::string traceError;
        const int closeCode = runOnHost(options, traceError);
        // A trace that stopped is reported but does not change the status: the run still returns 0
        // if its files closed.
        if (!traceError.empty()) {
            complain(traceError);
        }
        if (closeCode != 0) {
            complain("a file could not be closed at exit (error " + std::to_string(closeCode) +
                     ")");
            return kFailureStatus;
        }
        return 0;
    } catch (const host::Interrupted& interrupted) {
        // The shell's convention for a process ended by a signal: SIGINT, number 2, gives 130.
        return 128 + interrupted.signal;
    } catch (const host::Com1Error& error) {
        complain(error.message);
        return kUsageStatus;
    } catch (const host::TerminalError& error) {
        complain(error.message);
        return kUsageStatus;
    } catch (const trace::TraceError& error) {
        complain(error.message);
        return kUsageStatus;
    } catch (const files::FileError& error) {
        complain("file error " + std::to_string(error.code));
        return kFailureStatus;
    } catch (const std::exception& error) {
        complain(error.what());
        return kFailureStatus;
    }
}

}  // namespace app
