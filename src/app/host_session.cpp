#include "app/host_session.h"

#include <cstdio>
#include <exception>

#include "files/error.h"
#include "host/services/signals.h"
#include "host/terminal/curses_terminal.h"
#include "trace/wire_trace.h"

namespace app {

HostSession::HostSession(const HostOptions& options, const TerminalMaker& makeTerminal,
                         protocol::Operator* op, files::HostPaths hostPaths,
                         host::StdioRate stdioRate)
    : com1(host::openCom1(
          options.com1, waiter, options.tracePath, stdioRate,
          options.pacedLine ? host::LinePacing::Vouched : host::LinePacing::AsFound)),
      terminal(makeTerminal(waiter)),
      clock(waiter),
      console(*terminal, clock, std::chrono::microseconds{options.pauseStepUs}),
      disk(waiter),
      dos(disk, driveMapOf(options), hostPaths),
      consoleOperator(console),
      station{console, dos, com1->port(), op != nullptr ? *op : consoleOperator},
      heldRecordsDue_(waiter.addDeadline(
          [this] { return dos.heldRecordsDue().value_or(host::Waiter::time_point::max()); })),
      writeDueRecords_(waiter.addBeforeBlock([this] { dos.writeDueRecords(); })) {
    dos.holdRecordsBack(clock);
    station.pollBudget = std::chrono::milliseconds{options.pollBudgetMs};
}

void complain(const std::string& message) {
    std::fprintf(stderr, "tavren: %s\n", message.c_str());
}

int runGuarded(FrontEnd front, const std::function<int()>& body) {
    host::installSignalHandlers();
    try {
        return body();
    } catch (const host::Interrupted& interrupted) {
        // A command ended by a signal has sent the partner the local abort's CAN.
        return front == FrontEnd::Menus ? kSignalBase + interrupted.signal : kLocalAbort;
    } catch (const host::Com1Error& error) {
        complain(error.message);
        return kLineUnavailable;
    } catch (const host::TerminalError& error) {
        complain(error.message);
        return kBadUsage;
    } catch (const trace::TraceError& error) {
        complain(error.message);
        return kBadUsage;
    } catch (const files::FileError& error) {
        complain("file error " + std::to_string(error.code));
        return front == FrontEnd::Menus ? kOtherFailure : kFileFailure;
    } catch (const std::exception& error) {
        complain(error.what());
        return kOtherFailure;
    }
}

}  // namespace app
