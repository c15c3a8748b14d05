// line_probe: what a shell cannot read of a serial device, for the test guest.
//   line_probe DEVICE [dtr=0|1] [rts=0|1]
// sets the modem lines given, then prints the device's DTR, RTS (TIOCMGET) and serial flags
// (TIOCGSERIAL) as "dtr=1 rts=0 flags=0x..."; status 1 when the device cannot be read.
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool setLine(int fd, std::string_view arg) {
    const auto equals = arg.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    const auto name = arg.substr(0, equals);
    const int bit = name == "dtr" ? TIOCM_DTR : name == "rts" ? TIOCM_RTS : 0;
    const auto value = arg.substr(equals + 1);
    if (bit == 0 || (value != "0" && value != "1")) {
        return false;
    }
    return ::ioctl(fd, value == "1" ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: line_probe DEVICE [dtr=0|1] [rts=0|1]\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "line_probe: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        if (!setLine(fd, argv[i])) {
            std::fprintf(stderr, "line_probe: cannot set %s: %s\n", argv[i], std::strerror(errno));
            return 1;
        }
    }
    int bits = 0;
    serial_struct serial{};
    if (::ioctl(fd, TIOCMGET, &bits) != 0 || ::ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        std::fprintf(stderr, "line_probe: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::printf("dtr=%d rts=%d flags=0x%x\n", (bits & TIOCM_DTR) != 0 ? 1 : 0,
                (bits & TIOCM_RTS) != 0 ? 1 : 0, static_cast<unsigned>(serial.flags));
    return 0;
}
