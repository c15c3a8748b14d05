#pragma once

namespace host {

// Thrown out of any host wait once SIGINT, SIGTERM or SIGHUP arrived, so that the program
// unwinds through the guards that restore the terminal and the serial line.
struct Interrupted {
    int signal;
};

// Installs the handlers for SIGINT, SIGTERM, SIGHUP (and ignores SIGPIPE).
void installSignalHandlers();
// The signal that asked the program to end, or 0.
int pendingSignal();
void throwIfInterrupted();
// Read end of the self-pipe the handlers write to; readable once a signal arrived.
int signalFd();

}  // namespace host
