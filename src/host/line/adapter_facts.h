#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// What sysfs tells of a serial device: its driver, whether it hangs off USB, a USB adapter's
// latency timer (FTDI's ftdi_sio has one), a UART's receive FIFO trigger level.
struct AdapterFacts {
    std::string name;    // "ttyUSB0"
    std::string driver;  // "ftdi_sio"; empty when sysfs names none
    bool usb = false;
    std::optional<int> latencyTimerMs;
    std::optional<int> receiveTrigger;  // bytes
};

// The facts of the device that PATH leads to now (a by-id link is followed), read under
// `sysfs`; empty for what is no device with an entry there (a pseudo-terminal, a TCP line).
std::optional<AdapterFacts> adapterFacts(const std::string& devicePath,
                                         const std::filesystem::path& sysfs = "/sys");

}  // namespace host
