#include "linesim/tty_endpoint.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <utility>
#include <vector>

#include "linesim/speeds.h"
#include "posix/raw_termios.h"

namespace linesim {

TtyEndpoint::TtyEndpoint(const std::string& path, std::uint32_t bitsPerSecond)
    : path_(path), bitsPerSecond_(bitsPerSecond) {
    const speed_t speed = speedFor(bitsPerSecond, path);
    fd_.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    if (!fd_) {
        throw HostError{systemError("open " + path)};
    }
    if (::tcgetattr(fd_.get(), &saved_) != 0) {
        throw HostError{systemError("tcgetattr " + path)};
    }
    // A break is no character of the line: it is dropped.
    termios tio = posix::rawTermios(saved_, speed);
    tio.c_iflag |= IGNBRK;
    if (::tcsetattr(fd_.get(), TCSANOW, &tio) != 0) {
        throw HostError{systemError("tcsetattr " + path)};
    }
    // From here a failure gives the device its settings back before it is closed.
    const auto fail = [this](const std::string& message) {
        ::tcsetattr(fd_.get(), TCSANOW, &saved_);
        throw HostError{message};
    };
    termios applied{};
    if (::tcgetattr(fd_.get(), &applied) != 0 || ::cfgetospeed(&applied) != speed ||
        (applied.c_cflag & CSIZE) != CS8) {
        fail(path + ": the device did not take raw 8N1 at " + std::to_string(bitsPerSecond));
    }
    // The line is this simulator's alone while it runs.
    if (::ioctl(fd_.get(), TIOCEXCL) != 0) {
        fail(systemError("TIOCEXCL " + path));
    }
}

TtyEndpoint::~TtyEndpoint() {
    close();
}

bool TtyEndpoint::hungUp(Time) {
    close();
    return false;
}

void TtyEndpoint::close() {
    if (!fd_) {
        return;
    }
    // Pending output is left to drain, never flushed: it may be the partner's last reply.
    if (::tcsetattr(fd_.get(), TCSADRAIN, &saved_) != 0 || ::ioctl(fd_.get(), TIOCNXCL) != 0) {
        std::cerr << "linesim: " << systemError("restoring " + path_) << "\n";
    }
    fd_.reset();
}

}  // namespace linesim
