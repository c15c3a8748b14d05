/*
 * Picks what the process does from its command line and turns the result into an exit status.
 * runProgram installs the signal handlers, looks for a command word in the first argument and
 * otherwise takes the arguments as host options for the menus. Help and version requests are
 * answered before a session is built. The menus and the send and receive commands run inside
 * runGuarded, which maps escaping exceptions to a status; bad options are caught before that.
 */
#include "app/program.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/check_line.h"
#include "app/check_line_options.h"
#include "app/command_options.h"
#include "app/command_run.h"
#include "app/exit_status.h"
#include "app/host_options.h"
#include "app/host_session.h"
#include "app/standard_output.h"
#include "app/station_run.h"
#include "app/status_text.h"
#include "app/trace_view_command.h"
#include "host/services/signals.h"
#include "host/terminal/curses_terminal.h"
#include "version.h"

namespace app {

namespace {

// The menus on the host's terminal. `traceError` says why the wire trace stopped, for a report
// after the terminal is back.
int runOnHost(const HostOptions& options, std::string& traceError) {
    // The session holds its terminal only as a console::Terminal, so the maker, called by the
    // session's constructor, leaves the concrete pointer here for setStatusSource. The session
    // still owns the object.
    host::CursesTerminal* terminal = nullptr;
    HostSession session(options, [&terminal](host::Waiter& waiter) {
        auto made = std::make_unique<host::CursesTerminal>(waiter);
        terminal = made.get();
        return made;
    });
    terminal->setStatusSource([&session] {
        return statusText(session.com1->status(), session.station.progress, session.clock.now(),
                          session.station.endings.last);
    });
    const int closeCode = runStation(session.station);
    traceError = session.com1->status().traceError;
    return closeCode;
}

// --help or --version: the text on standard output.
int answerRequest(HostOptions::Request request, const std::string& usage) {
    const std::string text = request == HostOptions::Request::Help
                                 ? usage
                                 : "tavren " + std::string(kTavrenVersion) + "\n";
    if (const auto failure = writeStandardOutput(text)) {
        complain(*failure);
        return kOtherFailure;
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
        return kBadUsage;
    }
    if (options.host.request != HostOptions::Request::Run) {
        return answerRequest(options.host.request, commandUsage(command));
    }
    return runGuarded(FrontEnd::Commands, [&] { return runCommand(options); });
}

}  // namespace

int runProgram(int argc, char** argv) {
    // First of all: a signal from here on ends the program through its guards, never by the
    // default action.
    host::installSignalHandlers();
    if (argc > 1) {
        // A command word counts only as the first argument; behind an option it is left to
        // parseHostOptions. The handlers get the arguments shifted by one: for "tavren send a.txt"
        // argc 3 becomes 2 and argv[0] is "send".
        if (std::string_view(argv[1]) == "trace-view") {
            return runTraceView(argc - 1, argv + 1);
        }
        if (const auto command = commandNamed(argv[1])) {
            return runCommandProgram(*command, argc - 1, argv + 1);
        }
        if (argv[1] == kCheckLineWord) {
            return runCheckLineProgram(argc - 1, argv + 1);
        }
    }
    HostOptions options;
    try {
        options = parseHostOptions(argc, argv);
    } catch (const OptionError& error) {
        complain(error.message);
        return kBadUsage;
    }
    if (options.request != HostOptions::Request::Run) {
        return answerRequest(options.request, usageText());
    }
    return runGuarded(FrontEnd::Menus, [&] {
        std::string traceError;
        const int closeCode = runOnHost(options, traceError);
        if (!traceError.empty()) {
            complain(traceError);
        }
        // A trace error alone is reported but leaves the status at kAllDelivered; a nonzero close
        // code changes it.
        if (closeCode != 0) {
            complain("a file could not be closed at exit (error " + std::to_string(closeCode) +
                     ")");
            // The casts give both returns the type int, from which the lambda's own return type is
            // deduced.
            return static_cast<int>(kOtherFailure);
        }
        return static_cast<int>(kAllDelivered);
    });
}

}  // namespace app
