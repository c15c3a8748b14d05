#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/exit_status.h"
#include "app/host_options.h"
#include "console/console.h"
#include "console/terminal.h"
#include "files/dos.h"
#include "host/line/com1.h"
#include "host/services/host_clock.h"
#include "host/services/signalled_disk.h"
#include "host/services/waiter.h"
#include "protocol/station.h"
#include "transfer/console_operator.h"

namespace app {

// Everything a front end needs of the host, set up in order and given back in reverse: the
// waiter, COM1, the terminal, the clock, the console, the disk and its drives, and the station
// over them. Its questions go to `op`, or to the console when none is given; its drives take
// host paths as `hostPaths` says; a line on standard input and output keeps its speed as
// `stdioRate` says. Throws host::Com1Error, trace::TraceError and the terminal
// maker's errors.
class HostSession {
  public:
    using TerminalMaker = std::function<std::unique_ptr<console::Terminal>(host::Waiter&)>;

    HostSession(const HostOptions& options, const TerminalMaker& makeTerminal,
                protocol::Operator* op = nullptr,
                files::HostPaths hostPaths = files::HostPaths::Refused,
                host::StdioRate stdioRate = host::StdioRate::AsFound);
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    host::Waiter waiter;
    std::unique_ptr<host::Com1> com1;
    std::unique_ptr<console::Terminal> terminal;
    host::HostClock clock;
    console::Console console;
    host::SignalledDisk disk;
    files::Dos dos;
    transfer::ConsoleOperator consoleOperator;
    protocol::Station station;

  private:
    // A received file's records held back are written by their time even while the line is
    // quiet.
    host::Waiter::Hook heldRecordsDue_;
    host::Waiter::Hook writeDueRecords_;
};

void complain(const std::string& message);
// The message as complain writes it: "tavren: " before it, each line wrapped at words to 80
// columns, ending in a line end.
std::string messageText(const std::string& message);

// Runs a front end (the signal handlers already installed: runProgram does that first), and
// turns what escapes from it into the front end's exit status: the one catch ladder of both.
int runGuarded(FrontEnd front, const std::function<int()>& body);

}  // namespace app
