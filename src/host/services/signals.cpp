/*
 * Turns a signal that asks the program to end into one exception thrown from ordinary code. The
 * handler just records the signal's number and writes a byte to a pipe, which wakes a poll on its
 * read end. The waits then call in here to throw, once per process.
 */
#include "host/services/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace host {

namespace {

volatile std::sig_atomic_t gSignal = 0;
// Set before the throw, so a wait run by a destructor during the unwinding cannot throw again.
bool gThrown = false;
int gPipe[2] = {-1, -1};

extern "C" void onSignal(int signal) {
    gSignal = signal;
    if (gPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(gPipe[1], &byte, 1);
    }
}

}  // namespace

void installSignalHandlers() {
    // A second call keeps the pipe it has. Non-blocking, so a full pipe cannot hang the handler;
    // if it cannot be made, signalFd() gives -1 and waits go without it.
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigset_t ours;
    sigemptyset(&ours);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&ours, signal);
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A signal the starting program held blocked reaches the handler now, not never.
    sigprocmask(SIG_UNBLOCK, &ours, nullptr);
}

int pendingSignal() {
    return gSignal;
}

void throwIfInterrupted() {
    if (gSignal != 0 && !gThrown) {
        gThrown = true;
        throw Interrupted{{gSignal}};
    }
}

bool leaving() {
    return gThrown;
}

int signalFd() {
    return gPipe[0];
}

}  // namespace host
