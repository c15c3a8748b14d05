#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// A UART's receive FIFO trigger level, in bytes (the 8250 driver's rx_trig_bytes), behind a
// seam so that the sequence can be tested without a UART. A 16550A interrupts at 8 bytes by
// default: a lone reply byte then waits out the FIFO's time-out, four characters' time, at
// every block of a stop-and-wait protocol (about 3% of the line at 9600 bit/s).
class ReceiveTrigger {
  public:
    virtual ~ReceiveTrigger() = default;
    // Empty where the device has no such level (a USB adapter, a pseudo-terminal).
    virtual std::optional<int> get() = 0;
    virtual bool set(int bytes) = 0;
};

// The level in sysfs, /sys/class/tty/NAME/rx_trig_bytes, which only root may write.
class SysfsReceiveTrigger final : public ReceiveTrigger {
  public:
    explicit SysfsReceiveTrigger(std::filesystem::path file) : file_(std::move(file)) {}
    std::optional<int> get() override;
    bool set(int bytes) override;

  private:
    std::filesystem::path file_;
};

// The level's file for the device that PATH leads to now (a by-id link is followed).
std::filesystem::path receiveTriggerFile(const std::string& devicePath);

// Lowers the level to one byte, so that every byte is handed on at once. The level found, to
// be put back, when it was higher and is now lowered; empty otherwise.
std::optional<int> lowerReceiveTrigger(ReceiveTrigger& device);

// Puts back the level that lowerReceiveTrigger found.
void restoreReceiveTrigger(ReceiveTrigger& device, int bytes);

}  // namespace host
