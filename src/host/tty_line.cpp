/*
 * Runs one serial device from lock to restore. The constructor takes the locks, saves the settings
 * and modem lines it finds, then switches to raw; the destructor puts the saved state back.
 * receive() passes what it reads through the mark decoder, which needs the error bits chosen from
 * the current parity, so setFormat() updates bits and device together. Once a read finds the line
 * closed or a write fails, dead_ stays set and both directions do nothing.
 */
#include "host/tty_line.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "host/com1.h"
#include "host/termios_format.h"
#include "serial/io_port.h"

namespace host {

namespace {

int openDevice(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal, whose hangup would signal the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        if (error == EBUSY) {
            throw Com1Error{inUseMessage(path, flockHolder(path))};
        }
        throw Com1Error{"cannot open " + path + ": " + std::strerror(error)};
    }
    return fd;
}

// A parity error can only be told from a framing error when parity is on.
std::uint8_t markedBitsFor(const LineFormat& format) {
    return format.parity == Parity::None ? serial::kLsrFraming : serial::kLsrParity;
}

void setTermios(int fd, int when, const termios& settings) noexcept {
    // A draining tcsetattr can be interrupted by a signal, so EINTR is tried up to three times;
    // any other error is dropped, as the callers cannot report it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::tcsetattr(fd, when, &settings) == 0 || errno != EINTR) {
            return;
        }
    }
}

std::optional<long> overrunCount(int fd) {
    serial_icounter_struct counts{};
    if (::ioctl(fd, TIOCGICOUNT, &counts) != 0) {
        return std::nullopt;
    }
    return static_cast<long>(counts.overrun) + counts.buf_overrun;
}

std::optional<int> modemBits(int fd) {
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) != 0) {
        return std::nullopt;
    }
    return bits;
}

}  // namespace

TtyLine::TtyLine(const std::string& path) : path_(path) {
    // Where the lock directory is not writable, the port is held by flock and TIOCEXCL alone.
    if (::access(kLockDirectory, W_OK) == 0) {
        uucpLock_.emplace(kLockDirectory, path);
    }
    fd_ = UniqueFd(openDevice(path));
    if (::tcgetattr(fd_.get(), &original_) != 0) {
        throw Com1Error{path + " is not a serial line: " + std::strerror(errno)};
    }
    // No setting has been changed yet: a constructor that throws runs no destructor, so nothing
    // would restore it.
    lockDevice(fd_.get(), path);
    ::ioctl(fd_.get(), TIOCEXCL);
    originalModemBits_ = modemBits(fd_.get());
    // The starting count keeps overruns from before the open out of the first read. A device
    // without counters leaves this empty, which turns overrun reports off.
    overruns_ = overrunCount(fd_.get());
    initial_ = formatOf(original_);
    markedErrorBits_ = markedBitsFor(initial_);
    // Raw at once, so nothing is echoed or translated, but at the rate and format found.
    setTermios(fd_.get(), TCSANOW, rawTermios(original_, initial_, true));
}

// The members go after this body in reverse order, so the device is closed before the UUCP lock is
// released.
TtyLine::~TtyLine() {
    // Let what is queued go out first, and flush nothing: the partner may not have read the
    // last reply yet.
    setTermios(fd_.get(), TCSADRAIN, original_);
    if (originalModemBits_) {
        ::ioctl(fd_.get(), TIOCMSET, &*originalModemBits_);
    }
    ::ioctl(fd_.get(), TIOCNXCL);
}

std::optional<ModemLines> TtyLine::initialModemLines() const {
    if (!originalModemBits_) {
        return std::nullopt;
    }
    return ModemLines{.dtr = (*originalModemBits_ & TIOCM_DTR) != 0,
                      .rts = (*originalModemBits_ & TIOCM_RTS) != 0};
}

void TtyLine::setFormat(const LineFormat& format) noexcept {
    markedErrorBits_ = markedBitsFor(format);
    // Built from the settings first found, not the current ones, so successive formats do not pile
    // up; draining lets queued bytes leave in the old format.
    setTermios(fd_.get(), TCSADRAIN, rawTermios(original_, format, true));
}

void TtyLine::setModemLines(ModemLines lines) noexcept {
    // Starts from the current bits so that only DTR and RTS change.
    auto bits = modemBits(fd_.get());
    if (!bits) {
        return;
    }
    *bits = lines.dtr ? *bits | TIOCM_DTR : *bits & ~TIOCM_DTR;
    *bits = lines.rts ? *bits | TIOCM_RTS : *bits & ~TIOCM_RTS;
    ::ioctl(fd_.get(), TIOCMSET, &*bits);
}

std::uint8_t TtyLine::overrunSinceLastRead() {
    if (!overruns_) {
        return 0;
    }
    const auto now = overrunCount(fd_.get());
    // Any difference counts, so a wrapped counter is noticed too: 5 then 7 reports once, and 7
    // again reports nothing.
    const bool more = now && *now != *overruns_;
    overruns_ = now;
    return more ? serial::kLsrOverrun : 0;
}

void TtyLine::receive(std::deque<RxByte>& into) {
    if (dead_) {
        return;
    }
    std::array<std::uint8_t, kReceiveChunk> buffer;
    const auto result = readAvailable(fd_.get(), buffer);
    switch (result.outcome) {
        case ReadOutcome::Data: {
            // Bytes from earlier reads may still be queued; the overrun belongs to the first one
            // added now.
            const auto first = into.size();
            const auto overrun = overrunSinceLastRead();
            decoder_.decode(std::span(buffer).first(result.count), markedErrorBits_, into);
            if (overrun != 0 && into.size() > first) {
                into[first].errors |= overrun;
            }
            return;
        }
        case ReadOutcome::Nothing:
            return;
        case ReadOutcome::Closed:
            dead_ = true;
            return;
    }
}

void TtyLine::send(std::span<const std::uint8_t> bytes) noexcept {
    if (dead_) {
        return;
    }
    if (writeAll(fd_.get(), bytes, FdKind::Device) == WriteOutcome::Failed) {
        dead_ = true;
    }
}

}  // namespace host
