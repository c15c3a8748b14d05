#include "linesim/pty_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "linesim/speeds.h"
#include "posix/raw_termios.h"

namespace linesim {

namespace {

void makeRaw(int fd, const std::string& path) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        throw HostError{systemError("tcgetattr " + path)};
    }
    const termios raw = posix::rawTermios(tio, B9600);
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
        throw HostError{systemError("tcsetattr " + path)};
    }
}

}  // namespace

PtyEndpoint::PtyEndpoint(const std::string& link) : link_(link) {
    master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK));
    if (!master_) {
        throw HostError{systemError("posix_openpt")};
    }
    if (::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
        throw HostError{systemError("grantpt/unlockpt")};
    }
    const char* name = ::ptsname(master_.get());
    if (name == nullptr) {
        throw HostError{systemError("ptsname")};
    }
    slavePath_ = name;
    // Opened once to make it raw for whoever comes; the settings stay with the pair. Closing it
    // again leaves the master in the "nobody there" state that the checks look for.
    posix::UniqueFd slave(::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    if (!slave) {
        throw HostError{systemError("open " + slavePath_)};
    }
    makeRaw(slave.get(), slavePath_);
    slave.reset();
    if (!link_.empty()) {
        makeLink();
    }
}

PtyEndpoint::~PtyEndpoint() {
    removeLink();
}

void PtyEndpoint::makeLink() {
    struct stat st {};
    if (::lstat(link_.c_str(), &st) == 0) {
        // A link left by an earlier run is replaced; anything else is not ours to remove.
        if (!S_ISLNK(st.st_mode)) {
            throw HostError{link_ + ": exists and is not a symbolic link"};
        }
        if (::unlink(link_.c_str()) != 0) {
            throw HostError{systemError("unlink " + link_)};
        }
    }
    if (::symlink(slavePath_.c_str(), link_.c_str()) != 0) {
        throw HostError{systemError("symlink " + link_)};
    }
}

void PtyEndpoint::removeLink() {
    if (link_.empty()) {
        return;
    }
    // Only while it still points at this pty: another run may have taken the name since.
    char target[256];
    const ssize_t length = ::readlink(link_.c_str(), target, sizeof target - 1);
    if (length >= 0 && std::string(target, static_cast<std::size_t>(length)) == slavePath_ &&
        ::unlink(link_.c_str()) != 0) {
        std::cerr << "linesim: " << systemError("unlink " + link_) << "\n";
    }
    link_.clear();
}

std::uint32_t PtyEndpoint::lineRate() const {
    termios tio{};
    if (!master_ || ::tcgetattr(master_.get(), &tio) != 0) {
        return 0;
    }
    return rateOf(::cfgetospeed(&tio));
}

std::optional<Time> PtyEndpoint::nextCheck() const {
    if (connected_ || !master_) {
        return std::nullopt;
    }
    return checkAt_;
}

void PtyEndpoint::check(Time now) {
    pollfd p{master_.get(), POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) {
        throw HostError{systemError("poll " + slavePath_)};
    }
    // What a station wrote just before it closed is still read and passed on, as a real port
    // sends the bytes written to it before its user let go.
    connected_ = (p.revents & POLLHUP) == 0 || (p.revents & POLLIN) != 0;
    checkAt_ = now + kCheckEvery;
}

bool PtyEndpoint::hungUp(Time now) {
    connected_ = false;
    checkAt_ = now + kCheckEvery;
    clearLeftovers();
    return true;
}

// A real port forgets what its last user did not read, and its exclusive lock: the next
// station must neither read stale bytes nor find the port busy.
void PtyEndpoint::clearLeftovers() {
    posix::UniqueFd slave(::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    if (!slave) {
        std::cerr << "linesim: cannot clear what the last station left on " << slavePath_ << ": "
                  << systemError("open") << "\n";
        return;
    }
    if (::tcflush(slave.get(), TCIFLUSH) != 0 || ::ioctl(slave.get(), TIOCNXCL) != 0) {
        std::cerr << "linesim: " << systemError("clearing " + slavePath_) << "\n";
    }
}

void PtyEndpoint::close() {
    master_.reset();
    connected_ = false;
    removeLink();
}

}  // namespace linesim
