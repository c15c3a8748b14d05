/*
 * Switches a serial driver's low-latency flag on and later back, through an interface that stands
 * in for the ioctls. The caller keeps what enabling returned and hands it back when restoring; an
 * empty result leaves nothing to restore.
 */
#include "host/line/low_latency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace host {

std::optional<int> DeviceSerialFlags::get(int fd) {
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        return std::nullopt;
    }
    return serial.flags;
}

bool DeviceSerialFlags::set(int fd, int flags) {
    serial_struct serial{};
    // TIOCSSERIAL takes the whole structure, so the current settings are read first and only the
    // flags differ.
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        return false;
    }
    serial.flags = flags;
    return ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
}

std::optional<int> enableLowLatency(SerialFlags& device, int fd) {
    // The kernel's flag is unsigned; serial_struct holds the flags as an int.
    constexpr int kLowLatency = static_cast<int>(ASYNC_LOW_LATENCY);
    const auto flags = device.get(fd);
    // A mode that was on already is not claimed, so it is not switched off afterwards.
    if (!flags || (*flags & kLowLatency) != 0) {
        return std::nullopt;
    }
    if (!device.set(fd, *flags | kLowLatency)) {
        return std::nullopt;
    }
    return flags;
}

std::optional<bool> lowLatencyMode(SerialFlags& device, int fd) {
    const auto flags = device.get(fd);
    if (!flags) {
        return std::nullopt;
    }
    return (*flags & static_cast<int>(ASYNC_LOW_LATENCY)) != 0;
}

void restoreSerialFlags(SerialFlags& device, int fd, int flags) {
    device.set(fd, flags);
}

}  // namespace host
