#include "host/line/low_latency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace host {

std::optional<int> DeviceSerialFlags::get() {
    serial_struct serial{};
    if (::ioctl(fd_, TIOCGSERIAL, &serial) != 0) {
        return std::nullopt;
    }
    return serial.flags;
}

bool DeviceSerialFlags::set(int flags) {
    serial_struct serial{};
    if (::ioctl(fd_, TIOCGSERIAL, &serial) != 0) {
        return false;
    }
    serial.flags = flags;
    return ::ioctl(fd_, TIOCSSERIAL, &serial) == 0;
}

std::optional<int> enableLowLatency(SerialFlags& device) {
    // The kernel's flag is unsigned; serial_struct holds the flags as an int.
    constexpr int kLowLatency = static_cast<int>(ASYNC_LOW_LATENCY);
    const auto flags = device.get();
    if (!flags || (*flags & kLowLatency) != 0) {
        return std::nullopt;
    }
    if (!device.set(*flags | kLowLatency)) {
        return std::nullopt;
    }
    return flags;
}

void restoreSerialFlags(SerialFlags& device, int flags) {
    device.set(flags);
}

}  // namespace host
