#include "app/host_session.h"

#include <cstdio>
#include <exception>

#include "app/progress_line.h"
#include "files/error.h"
#include "files/error_names.h"
#include "host/services/signals.h"
#include "host/terminal/curses_terminal.h"
#include "text/word_wrap.h"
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
    // Each file that arrived is noted in the wire trace with its CRC-32, where the two ends'
    // traces can be compared.
    station.endings.onEnded = [this](const protocol::FinishedFile& file) {
        if (const std::string note = traceNote(file); !note.empty()) {
            com1->note(note);
        }
    };
}

std::string messageText(const std::string& message) {
    // Each line wrapped at words, so that nothing passes the edge of a terminal; "8 + 3" whole.
    std::string text;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = message.find('\n', start);
        const std::string line =
            (start == 0 ? "tavren: " : "") + message.substr(start, end - start);
        text += text::wrapped(text::heldTogether(line, "8 + 3"), text::kColumns, 2) + "\n";
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return text;
}

void complain(const std::string& message) {
    std::fputs(messageText(message).c_str(), stderr);
}

int runGuarded(FrontEnd front, const std::function<int()>& body) {
    try {
        // A signal that came while the options were read ends the program before the line or
        // the terminal is touched.
        host::throwIfInterrupted();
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
        complain(files::errorWithCode(error.code));
        return front == FrontEnd::Commands ? kFileFailure : kOtherFailure;
    } catch (const std::exception& error) {
        complain(error.what());
        return kOtherFailure;
    }
}

}  // namespace app
