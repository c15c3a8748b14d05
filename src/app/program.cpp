#include "app/program.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "app/host_options.h"
#include "app/station_run.h"
#include "app/status_text.h"
#include "console/console.h"
#include "files/disk.h"
#include "files/dos.h"
#include "files/error.h"
#include "host/com1.h"
#include "host/curses_terminal.h"
#include "host/host_clock.h"
#include "host/signalled_disk.h"
#include "host/signals.h"
#include "host/waiter.h"
#include "protocol/station.h"
#include "trace/wire_trace.h"

namespace app {

namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;
constexpr const char* kVersion = "tavren VB1.1";

void complain(const std::string& message) {
    std::fprintf(stderr, "tavren: %s\n", message.c_str());
}

files::DriveMap driveMap(const HostOptions& options) {
    files::DriveMap drives(options.drives.begin(), options.drives.end());
    drives.emplace('A', std::filesystem::current_path().string());
    return drives;
}

// Everything the program needs from the host, set up in order and given back in reverse.
// `traceError` says why the wire trace stopped, for a report after the terminal is back.
int runOnHost(const HostOptions& options, std::string& traceError) {
    host::Waiter waiter;
    const std::unique_ptr<host::Com1> com1 =
        host::openCom1(options.com1, waiter, options.tracePath);
    host::CursesTerminal terminal(waiter);
    host::HostClock clock(waiter);
    console::Console con(terminal, clock, std::chrono::microseconds{options.pauseStepUs});
    host::SignalledDisk disk(waiter);
    files::Dos dos(disk, driveMap(options));
    protocol::Station station{con, dos, com1->port()};
    station.pollBudget = std::chrono::milliseconds{options.pollBudgetMs};
    terminal.setStatusSource([&com1, &station, &clock] {
        return statusText(com1->status(), station.progress, clock.now());
    });
    const int closeCode = runStation(station);
    traceError = com1->status().traceError;
    return closeCode;
}

}  // namespace

int runProgram(int argc, char** argv) {
    HostOptions options;
    try {
        options = parseHostOptions(argc, argv);
    } catch (const OptionError& error) {
        complain(error.message);
        return kUsageStatus;
    }
    switch (options.request) {
        case HostOptions::Request::Help:
            std::fputs(usageText().c_str(), stdout);
            return 0;
        case HostOptions::Request::Version:
            std::puts(kVersion);
            return 0;
        case HostOptions::Request::Run:
            break;
    }
    host::installSignalHandlers();
    try {
        std::string traceError;
        const int closeCode = runOnHost(options, traceError);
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
