/*
 * Reads and lowers a UART's receive trigger level through its sysfs file. receiveTriggerFile finds
 * the file, and the level returned by lowerReceiveTrigger is what restoreReceiveTrigger later
 * needs.
 */
#include "host/line/receive_trigger.h"

#include <fstream>
#include <system_error>

namespace host {

std::optional<int> SysfsReceiveTrigger::get() {
    std::ifstream in(file_);
    int bytes = 0;
    // A file that cannot be opened and one without a number both end here.
    if (!(in >> bytes)) {
        return std::nullopt;
    }
    return bytes;
}

bool SysfsReceiveTrigger::set(int bytes) {
    std::ofstream out(file_);
    out << bytes << '\n';
    // The driver refuses a value only when the text is written out.
    return static_cast<bool>(out.flush());
}

std::filesystem::path receiveTriggerFile(const std::string& devicePath) {
    std::error_code error;
    // Sysfs uses the kernel's device name, so a link leading to /dev/ttyS0 must first be resolved
    // to ttyS0.
    const auto device = std::filesystem::canonical(devicePath, error);
    if (error) {
        return {};
    }
    return std::filesystem::path("/sys/class/tty") / device.filename() / "rx_trig_bytes";
}

std::optional<int> lowerReceiveTrigger(ReceiveTrigger& device) {
    const auto found = device.get();
    // A level of 8 is set to 1 and 8 is returned; a level already at 1 is never written.
    if (!found || *found <= 1 || !device.set(1)) {
        return std::nullopt;
    }
    return found;
}

void restoreReceiveTrigger(ReceiveTrigger& device, int bytes) {
    device.set(bytes);
}

}  // namespace host
