/*
 * Turns the raw results of read, write and poll on a nonblocking descriptor into outcomes a line
 * can act on. Input is taken in single reads that do not wait, while output may block, in a poll
 * bounded by a deadline and given up when a signal is pending. No state is kept between calls, and
 * the descriptor stays the caller's to close.
 */
#include "host/line/fd_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "host/services/signals.h"

namespace host {

namespace {

constexpr std::chrono::seconds kStallLimit{2};

ssize_t writeSome(int fd, std::span<const std::uint8_t> bytes, FdKind kind) {
    if (kind == FdKind::Socket) {
        // Without the flag, sending to a socket whose peer has gone raises SIGPIPE, which by
        // default ends the process; with it the call fails with EPIPE and writeAll returns Failed.
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    return ::write(fd, bytes.data(), bytes.size());
}

}  // namespace

ReadResult readAvailable(int fd, std::span<std::uint8_t> buffer) noexcept {
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            return {ReadOutcome::Data, static_cast<std::size_t>(n)};
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return {ReadOutcome::Nothing};
        }
        // A read of 0 bytes ends up here as well, so the buffer must not be empty: a zero-length
        // read would look like end of file.
        return {ReadOutcome::Closed};
    }
}

ReadOutcome receivePlain(int fd, RxQueue& into) {
    std::array<std::uint8_t, kReceiveChunk> buffer;
    const auto result = readAvailable(fd, buffer);
    // The count stays 0 for Nothing and Closed, so nothing is appended then.
    into.appendPlain(std::span(buffer).first(result.count));
    return result.outcome;
}

bool hungUp(int fd, FdKind kind) noexcept {
    pollfd line{fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    if (::poll(&line, 1, 0) <= 0) {
        return false;
    }
    if ((line.revents & (POLLERR | POLLNVAL)) != 0) {
        return true;
    }
    // POLLIN beside POLLHUP means unread bytes remain; the hang-up is reported once they have been
    // read.
    if (kind == FdKind::Device) {
        return (line.revents & POLLHUP) != 0 && (line.revents & POLLIN) == 0;
    }
    // A closed socket is readable too: what is left decides.
    std::uint8_t byte = 0;
    // The peek leaves the byte queued: it returns 1 while data remains and 0 only at end of
    // stream.
    return (line.revents & (POLLHUP | POLLRDHUP)) != 0 &&
           ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

WriteOutcome writeAll(int fd, std::span<const std::uint8_t> bytes, FdKind kind,
                      const Now& now) noexcept {
    const auto giveUp = now() + kStallLimit;
    while (!bytes.empty()) {
        const ssize_t n = writeSome(fd, bytes, kind);
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return WriteOutcome::Failed;
        }
        // Rounding up makes a remaining 0.4 ms a 1 ms poll; rounded down it would count as
        // expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - now());
        if (pendingSignal() != 0 || left.count() <= 0) {
            return WriteOutcome::Stalled;
        }
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(left.count()));
        // The poll's own result is not needed: after a timeout or an interruption revents is still
        // 0, and the loop tries the write again.
        if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return WriteOutcome::Failed;
        }
    }
    return WriteOutcome::Written;
}

bool bytesWaiting(int fd) noexcept {
    int waiting = 0;
    return ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

}  // namespace host
