/*
 * Resolves a device path to its final file name and follows that name through sysfs; a failed
 * lookup of the device itself gives nothing, while a missing driver link or number file only
 * leaves its own field unset.
 */
#include "host/line/adapter_facts.h"

#include <fstream>
#include <system_error>

namespace host {

namespace {

std::optional<int> numberIn(const std::filesystem::path& file) {
    std::ifstream in(file);
    int value = 0;
    if (!(in >> value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<AdapterFacts> adapterFacts(const std::string& devicePath,
                                         const std::filesystem::path& sysfs) {
    std::error_code error;
    const auto device = std::filesystem::canonical(devicePath, error);
    if (error) {
        return std::nullopt;
    }
    AdapterFacts facts;
    facts.name = device.filename().string();
    const auto tty = sysfs / "class/tty" / facts.name;
    const auto parent = std::filesystem::canonical(tty / "device", error);
    if (error) {
        return std::nullopt;
    }
    const auto driver = std::filesystem::read_symlink(tty / "device/driver", error);
    if (!error) {
        facts.driver = driver.filename().string();
    }
    // The resolved path of a USB device runs through its bus, as in
    // /sys/devices/pci0000:00/.../usb1/1-2, while the unresolved link under class/tty would not
    // show it.
    facts.usb = parent.string().find("/usb") != std::string::npos;
    facts.latencyTimerMs =
        numberIn(sysfs / "bus/usb-serial/devices" / facts.name / "latency_timer");
    facts.receiveTrigger = numberIn(tty / "rx_trig_bytes");
    return facts;
}

}  // namespace host
