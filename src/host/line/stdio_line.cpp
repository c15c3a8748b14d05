/*
 * Runs a serial line over two descriptors that were already open, keeping what it found on them so
 * that the destructor can put it back. The constructor records each descriptor's state, then makes
 * it non-blocking and a tty raw. A failed write or a closed input ends the line for both
 * directions, and nothing opens it again.
 */
#include "host/line/stdio_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/line/fd_io.h"
#include "host/line/termios_format.h"

namespace host {

namespace {

// A signal can interrupt a draining tcsetattr(), so EINTR is tried again, three attempts in all;
// other errors are dropped.
void setTermios(int fd, int when, const termios& settings) noexcept {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::tcsetattr(fd, when, &settings) == 0 || errno != EINTR) {
            return;
        }
    }
}

// Two descriptors of one device (a terminal program hands over its port as both) share one
// set of tty settings.
bool sameDevice(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino && first.st_rdev == second.st_rdev;
}

StdioLine::Found look(int fd, bool withSettings) {
    StdioLine::Found found{fd, ::fcntl(fd, F_GETFL), std::nullopt};
    if (termios settings{}; withSettings && ::isatty(fd) == 1 && ::tcgetattr(fd, &settings) == 0) {
        found.settings = settings;
    }
    return found;
}

}  // namespace

StdioLine::StdioLine(int in, int out, Rate rate, Now now)
    : now_(std::move(now)), in_(in), out_(out), rate_(rate) {
    // Both descriptors are looked at before either is changed: they may share one open file
    // description, and the second look would then record our O_NONBLOCK as found.
    found_.push_back(look(in, true));
    if (out != in) {
        found_.push_back(look(out, !sameDevice(in, out)));
    }
    for (const auto& found : found_) {
        if (found.statusFlags >= 0) {
            ::fcntl(found.fd, F_SETFL, found.statusFlags | O_NONBLOCK);
        }
        if (found.settings) {
            // The first tty gives the initial format, so the input's wins over the output's.
            if (!tty_) {
                tty_ = true;
                initial_ = formatOf(*found.settings);
            }
            setTermios(found.fd, TCSANOW,
                       rawTermios(*found.settings, formatOf(*found.settings), false));
        }
    }
}

StdioLine::~StdioLine() {
    // What is queued goes out first: the partner may not have read the last reply yet.
    for (const auto& found : found_) {
        if (found.settings) {
            setTermios(found.fd, TCSADRAIN, *found.settings);
        }
        if (found.statusFlags >= 0) {
            ::fcntl(found.fd, F_SETFL, found.statusFlags);
        }
    }
}

void StdioLine::setFormat(const LineFormat& format) noexcept {
    for (const auto& found : found_) {
        if (!found.settings) {
            continue;
        }
        // Built from the settings found, not the current ones, so successive formats do not pile
        // up. With AsFound, a tty found at 115200 stays there even when the format says 9600.
        termios raw = rawTermios(*found.settings, format, false);
        if (rate_ == Rate::AsFound) {
            cfsetispeed(&raw, cfgetispeed(&*found.settings));
            cfsetospeed(&raw, cfgetospeed(&*found.settings));
        }
        setTermios(found.fd, TCSADRAIN, raw);
    }
}

void StdioLine::receive(RxQueue& into) {
    if (open_ && receivePlain(in_, into) == ReadOutcome::Closed) {
        open_ = false;
    }
}

void StdioLine::send(std::span<const std::uint8_t> bytes) noexcept {
    if (open_ && writeAll(out_, bytes, FdKind::Device, now_) == WriteOutcome::Failed) {
        open_ = false;
    }
}

}  // namespace host
