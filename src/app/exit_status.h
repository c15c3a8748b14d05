#pragma once

#include <string>

namespace app {

// The exit statuses of the menu program, `tavren send` / `receive`, `tavren check-line` and
// `tavren trace-view`.
enum ExitStatus : int {
    kAllDelivered = 0,  // commands: every file acknowledged end to end; menus: Exit to system
    kOtherFailure = 1,
    kBadUsage = 2,
    kRemoteAbort = 3,
    kLocalAbort = 4,  // Ctrl-C or another signal, a refused overwrite
    kTimedOut = 5,
    kFileFailure = 6,
    kLineUnavailable = 7,
    kSyncLost = 8,
    kValuesChanged = 9,  // check-line: some byte values came back changed, or not at all
    kNothingBack = 10,   // check-line: nothing came back at any speed
    kSignalBase = 128,   // menus: 128 + the signal's number
};

// The menu program, `tavren send` / `receive`, `tavren check-line` and `tavren trace-view`.
enum class FrontEnd { Menus, Commands, LineCheck, TraceView };

// The list of a front end's exit statuses, from the one table: as the help text shows it, and
// as the manual page's EXIT STATUS section holds it (man format).
std::string exitStatusHelp(FrontEnd front);
std::string exitStatusManual(FrontEnd front);

}  // namespace app
