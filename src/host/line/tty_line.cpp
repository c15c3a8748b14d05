#include "host/line/tty_line.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "host/line/com1_error.h"
#include "host/line/open_failure.h"
#include "host/line/receive_trigger.h"
#include "host/line/termios_format.h"
#include "serial/io_port.h"

namespace host {

namespace {

// A parity error can only be told from a framing error when parity is on.
std::uint8_t markedBitsFor(const LineFormat& format) {
    return format.parity == Parity::None ? serial::kLsrFraming : serial::kLsrParity;
}

void setTermios(int fd, int when, const termios& settings) noexcept {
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

void applyModemLines(int fd, ModemLines lines) noexcept {
    auto bits = modemBits(fd);
    if (!bits) {
        return;
    }
    *bits = lines.dtr ? *bits | TIOCM_DTR : *bits & ~TIOCM_DTR;
    *bits = lines.rts ? *bits | TIOCM_RTS : *bits & ~TIOCM_RTS;
    ::ioctl(fd, TIOCMSET, &*bits);
}

// A device that would not open: its error number, made into a message only where it is shown.
struct OpenError {
    int error;
};

// The path leads to a device that is not the line that was lost.
struct NotTheLine {};

// The last symbolic link on the way from the path to the device: the one the device's maker
// makes (a user's own link may lead to the simulator's).
std::optional<struct stat> lastLink(const std::filesystem::path& path) {
    std::optional<struct stat> last;
    std::filesystem::path at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        std::error_code error;
        if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            break;
        }
        last = link;
        const auto target = std::filesystem::read_symlink(at, error);
        if (error) {
            break;
        }
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return last;
}

}  // namespace

TtyLine::TtyLine(const std::string& path, std::unique_ptr<SerialFlags> serialFlags, Now now)
    : now_(std::move(now)), path_(path), serialFlags_(std::move(serialFlags)) {
    try {
        openLocked();
    } catch (const OpenError& failed) {
        throw Com1Error{cannotOpenMessage(path, failed.error)};
    }
    if (::tcgetattr(fd_.get(), &original_) != 0) {
        throw Com1Error{path + " is not a serial line: " + std::strerror(errno)};
    }
    originalModemBits_ = modemBits(fd_.get());
    initial_ = formatOf(original_);
    format_ = initial_;
    // Raw at once, so nothing is echoed or translated, but at the rate and format found.
    prepare();
}

void TtyLine::openLocked() {
    // The device the path leads to now is the one locked and opened: a link such as a by-id
    // name may lead elsewhere after a replug.
    const std::optional<struct stat> linkNow = lastLink(path_);
    std::error_code unresolved;
    const std::string device = std::filesystem::canonical(path_, unresolved).string();
    if (unresolved) {
        throw OpenError{unresolved.value()};
    }
    struct stat found {};
    if (::stat(device.c_str(), &found) != 0) {
        throw OpenError{errno};
    }
    if (identity_ && identity_->judge(linkNow, found) != LineIdentity::Verdict::Same) {
        throw NotTheLine{};
    }
    if (::access(kLockDirectory, W_OK) == 0) {
        uucpLock_.emplace(kLockDirectory, device);
    }
    try {
        posix::UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!fd) {
            throw OpenError{errno};
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0 || opened.st_dev != found.st_dev ||
            opened.st_ino != found.st_ino || opened.st_rdev != found.st_rdev) {
            throw Com1Error{path_ + " led to another device while it was being opened"};
        }
        termios probe{};
        if (::tcgetattr(fd.get(), &probe) != 0) {
            throw Com1Error{path_ + " is not a serial line: " + std::strerror(errno)};
        }
        lockDevice(fd.get(), path_);
        ::ioctl(fd.get(), TIOCEXCL);
        fd_ = std::move(fd);
        identity_.emplace(linkNow, opened);
    } catch (...) {
        uucpLock_.reset();
        throw;
    }
}

void TtyLine::prepare() noexcept {
    originalSerialFlags_ = enableLowLatency(*serialFlags_, fd_.get());
    lowLatency_ = lowLatencyMode(*serialFlags_, fd_.get());
    SysfsReceiveTrigger trigger(receiveTriggerFile(path_));
    if (const auto found = lowerReceiveTrigger(trigger)) {
        originalTrigger_ = found;
    }
    overruns_ = overrunCount(fd_.get());
    markedErrorBits_ = markedBitsFor(format_);
    decoder_ = MarkDecoder();
    setTermios(fd_.get(), TCSANOW, rawTermios(original_, format_, true));
    if (modemLines_) {
        applyModemLines(fd_.get(), *modemLines_);
    }
}

TtyLine::~TtyLine() {
    if (!fd_) {
        return;
    }
    // Let what is queued go out first, and flush nothing: the partner may not have read the
    // last reply yet.
    letSentBytesGo();
    setTermios(fd_.get(), TCSADRAIN, original_);
    if (originalModemBits_) {
        ::ioctl(fd_.get(), TIOCMSET, &*originalModemBits_);
    }
    if (originalSerialFlags_) {
        restoreSerialFlags(*serialFlags_, fd_.get(), *originalSerialFlags_);
    }
    if (originalTrigger_) {
        SysfsReceiveTrigger trigger(receiveTriggerFile(path_));
        restoreReceiveTrigger(trigger, *originalTrigger_);
    }
    ::ioctl(fd_.get(), TIOCNXCL);
}

void TtyLine::lose() noexcept {
    // The device is gone or hung up: nothing of it is left to restore. Its name may soon be
    // another device's (a pseudo-terminal's number is given out again at once), so the lock
    // file goes too, and is taken again with the device.
    fd_ = posix::UniqueFd();
    uucpLock_.reset();
    originalSerialFlags_.reset();
    lostForGood_ = !identity_->reopenable();
    retry_.soon();
}

LineState TtyLine::state() const {
    if (fd_) {
        return LineState::Open;
    }
    return lostForGood_ ? LineState::Lost : LineState::Reconnecting;
}

std::chrono::steady_clock::time_point TtyLine::nextAttention() const {
    return fd_ || lostForGood_ ? std::chrono::steady_clock::time_point::max() : retry_.next();
}

void TtyLine::keepUp(std::chrono::steady_clock::time_point now) noexcept {
    // A device that hangs up while nobody reads it (at a menu) is seen to go, too; one that was
    // read since is watched by the waiter's block, and its next read tells.
    if (fd_ && !std::exchange(readSinceKeepUp_, false) && hungUp(fd_.get(), FdKind::Device)) {
        lose();
    }
    if (fd_ || lostForGood_ || !retry_.due(now)) {
        return;
    }
    try {
        openLocked();
    } catch (const OpenError&) {
        return;  // not back yet: again in a second
    } catch (const NotTheLine&) {
        return;  // someone else's device at the name: perhaps the right one later
    } catch (const Com1Error&) {
        return;  // back, but taken by another program meanwhile, or no longer a serial line
    }
    prepare();
}

std::optional<ModemLines> TtyLine::initialModemLines() const {
    if (!originalModemBits_) {
        return std::nullopt;
    }
    return ModemLines{.dtr = (*originalModemBits_ & TIOCM_DTR) != 0,
                      .rts = (*originalModemBits_ & TIOCM_RTS) != 0};
}

void TtyLine::setFormat(const LineFormat& format) noexcept {
    format_ = format;
    markedErrorBits_ = markedBitsFor(format);
    if (fd_) {
        letSentBytesGo();
        setTermios(fd_.get(), TCSADRAIN, rawTermios(original_, format, true));
    }
}

void TtyLine::letSentBytesGo() noexcept {
    ::tcdrain(fd_.get());
    std::this_thread::sleep_for(drain_.goneAt() - now_());
}

void TtyLine::setModemLines(ModemLines lines) noexcept {
    modemLines_ = lines;
    if (fd_) {
        applyModemLines(fd_.get(), lines);
    }
}

std::uint8_t TtyLine::overrunSinceLastRead() {
    if (!overruns_) {
        return 0;
    }
    const auto now = overrunCount(fd_.get());
    const bool more = now && *now != *overruns_;
    overruns_ = now;
    return more ? serial::kLsrOverrun : 0;
}

void TtyLine::receive(RxQueue& into) {
    if (!fd_) {
        return;
    }
    std::array<std::uint8_t, kReceiveChunk> buffer;
    const auto result = readAvailable(fd_.get(), buffer);
    readSinceKeepUp_ = result.outcome != ReadOutcome::Closed;
    switch (result.outcome) {
        case ReadOutcome::Data: {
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
            lose();
            return;
    }
}

void TtyLine::send(std::span<const std::uint8_t> bytes) noexcept {
    if (!fd_) {
        return;
    }
    drain_.sent(bytes.size(), format_.bitRate, now_());
    if (writeAll(fd_.get(), bytes, FdKind::Device, now_) == WriteOutcome::Failed) {
        lose();
    }
}

serial::LineTiming TtyLine::timing() const {
    return identity_ && !identity_->pseudoTerminal() ? serial::LineTiming::BackToBack
                                                     : serial::LineTiming::Unknown;
}

}  // namespace host
