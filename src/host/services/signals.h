#pragma once

#include "console/ending.h"

namespace host {

// Thrown out of the first host wait after SIGINT, SIGTERM, SIGHUP or SIGQUIT arrived, so that
// the program unwinds through the guards that restore the terminal and the serial line. It is
// thrown once: on the way out no wait blocks or throws again.
struct Interrupted : console::ProgramEnding {};

// Installs the handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT (and ignores SIGPIPE), and
// unblocks those four, so that one sent before, while blocked, is taken at once.
void installSignalHandlers();
// The signal that asked the program to end, or 0.
int pendingSignal();
// Throws Interrupted the first time it is called after a signal.
void throwIfInterrupted();
// True once Interrupted was thrown: the program is on its way out.
bool leaving();
// Read end of the self-pipe the handlers write to; readable once a signal arrived.
int signalFd();

}  // namespace host
