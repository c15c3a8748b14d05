#include "linesim/tty_endpoint.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <utility>
#include <vector>

namespace linesim {

namespace {

speed_t speedFor(std::uint32_t bitsPerSecond, const std::string& path) {
    static const std::vector<std::pair<std::uint32_t, speed_t>> speeds = {
        {50, B50},         {75, B75},     {110, B110},   {134, B134},     {150, B150},
        {200, B200},       {300, B300},   {600, B600},   {1200, B1200},   {1800, B1800},
        {2400, B2400},     {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
#ifdef B57600
        {57600, B57600},
#endif
#ifdef B115200
        {115200, B115200},
#endif
#ifdef B230400
        {230400, B230400},
#endif
    };
    for (const auto& [rate, speed] : speeds) {
        if (rate == bitsPerSecond) {
            return speed;
        }
    }
    throw HostError{path + ": no such line speed " + std::to_string(bitsPerSecond)};
}

}  // namespace

TtyEndpoint::TtyEndpoint(const std::string& path, std::uint32_t bitsPerSecond) : path_(path) {
    const speed_t speed = speedFor(bitsPerSecond, path);
    fd_.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    if (!fd_) {
        throw HostError{systemError("open " + path)};
    }
    if (::tcgetattr(fd_.get(), &saved_) != 0) {
        throw HostError{systemError("tcgetattr " + path)};
    }
    termios tio = saved_;
    tio.c_iflag = IGNBRK;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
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
