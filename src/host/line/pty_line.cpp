#include "host/line/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/line/com1_error.h"
#include "host/line/termios_format.h"

namespace host {

namespace {

Com1Error ptyFailure(const std::string& what) {
    return Com1Error{"cannot create a pseudo-terminal: " + what + ": " + std::strerror(errno)};
}

}  // namespace

PtyLine::PtyLine(std::optional<std::filesystem::path> link, Now now)
    : now_(std::move(now)), link_(std::move(link)) {
    master_ = posix::UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!master_) {
        throw ptyFailure("posix_openpt");
    }
    std::array<char, 128> name{};
    if (::grantpt(master_.get()) != 0) {
        throw ptyFailure("grantpt");
    }
    if (::unlockpt(master_.get()) != 0) {
        throw ptyFailure("unlockpt");
    }
    if (::ptsname_r(master_.get(), name.data(), name.size()) != 0) {
        throw ptyFailure("ptsname");
    }
    slavePath_ = name.data();
    // The slave's settings, which the master shares: raw, so that a partner that leaves them
    // alone neither echoes nor translates what it gets.
    termios settings{};
    if (::tcgetattr(master_.get(), &settings) != 0) {
        throw ptyFailure("tcgetattr");
    }
    initial_ = formatOf(settings);
    bitRate_ = initial_.bitRate;
    const termios raw = rawTermios(settings, initial_, false);
    ::tcsetattr(master_.get(), TCSANOW, &raw);
    // Opening and closing the slave once puts the master into its "no partner" state, so that
    // bytes sent before anyone connects are dropped rather than kept for the first partner.
    posix::UniqueFd slave(::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!slave) {
        throw ptyFailure(slavePath_);
    }
    slave = posix::UniqueFd();
    if (link_) {
        makeLink();
    }
}

PtyLine::~PtyLine() {
    // Closing the master would take from the partner what it has not read yet.
    letSentBytesGo();
    if (!link_) {
        return;
    }
    std::error_code error;
    if (std::filesystem::read_symlink(*link_, error) == slavePath_) {
        std::filesystem::remove(*link_, error);
    }
}

void PtyLine::makeLink() {
    const auto& link = *link_;
    struct stat existing {};
    if (::lstat(link.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            throw Com1Error{"cannot make the link " + link.string() +
                            ": it exists and is not a symbolic link"};
        }
        ::unlink(link.c_str());
    }
    if (::symlink(slavePath_.c_str(), link.c_str()) != 0) {
        throw Com1Error{"cannot make the link " + link.string() + ": " + std::strerror(errno)};
    }
}

std::string PtyLine::description() const {
    return link_ ? slavePath_ + " (" + link_->string() + ")" : slavePath_;
}

void PtyLine::setFormat(const LineFormat& format) noexcept {
    termios settings{};
    if (::tcgetattr(master_.get(), &settings) != 0) {
        return;
    }
    const termios raw = rawTermios(settings, format, false);
    letSentBytesGo();
    ::tcsetattr(master_.get(), TCSADRAIN, &raw);
    bitRate_ = format.bitRate;
}

void PtyLine::letSentBytesGo() const noexcept {
    std::this_thread::sleep_for(drain_.goneAt() - now_());
}

short PtyLine::masterEvents() const {
    pollfd master{master_.get(), POLLIN, 0};
    ::poll(&master, 1, 0);
    return master.revents;
}

void PtyLine::lookForPartner(std::chrono::steady_clock::time_point now) noexcept {
    if (partner_) {
        return;
    }
    if (now < nextCheck_) {
        return;
    }
    nextCheck_ = now + kPartnerCheck;
    // What a partner wrote before it closed is still to be read.
    const short events = masterEvents();
    partner_ = (events & POLLHUP) == 0 || (events & POLLIN) != 0;
}

void PtyLine::receive(RxQueue& into) {
    const auto now = now_();
    lookForPartner(now);
    if (!partner_) {
        return;
    }
    if (receivePlain(master_.get(), into) == ReadOutcome::Closed) {
        partner_ = false;
        nextCheck_ = now + kPartnerCheck;
    }
}

void PtyLine::send(std::span<const std::uint8_t> bytes) noexcept {
    // The master would keep the bytes for whoever opens the slave next; a line with nobody at
    // its end loses them.
    partner_ = (masterEvents() & POLLHUP) == 0;
    if (!partner_) {
        return;
    }
    drain_.sent(bytes.size(), bitRate_, now_());
    if (writeAll(master_.get(), bytes, FdKind::Device, now_) == WriteOutcome::Failed) {
        partner_ = false;
    }
}

}  // namespace host
