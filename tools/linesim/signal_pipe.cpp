/*
 * Hands signals over to ordinary code through a pipe: the handler writes the signal's number as
 * one byte, and take() later empties the pipe. The handler finds the pipe through one file-wide
 * descriptor, so only one object can be in use at a time.
 */
#include "linesim/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "linesim/host_error.h"

namespace linesim {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2};

volatile sig_atomic_t writeFd = -1;

void onSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; nothing more can be done in a handler.
    [[maybe_unused]] const ssize_t written = ::write(writeFd, &byte, 1);
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe() {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw HostError{systemError("pipe")};
    }
    read_.reset(fds[0]);
    write_.reset(fds[1]);
    // Neither end may block: the handler must return even when the pipe is full, and take() ends
    // its loop when a read finds nothing.
    for (int fd : fds) {
        if (::fcntl(fd, F_SETFL, O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
            throw HostError{systemError("fcntl")};
        }
    }
    // Set before the handlers go in, since a signal may arrive right after the first sigaction().
    writeFd = write_.get();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
}

SignalPipe::~SignalPipe() {
    for (int signal : kSignals) {
        ::signal(signal, SIG_DFL);
    }
    writeFd = -1;
}

std::vector<int> SignalPipe::take() {
    std::vector<int> signals;
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(read_.get(), bytes, sizeof bytes)) > 0) {
        signals.insert(signals.end(), bytes, bytes + count);
    }
    return signals;
}

}  // namespace linesim
