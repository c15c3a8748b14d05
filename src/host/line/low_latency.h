#pragma once

#include <optional>

namespace host {

// The driver's serial flags of an open device (TIOCGSERIAL / TIOCSSERIAL), behind a seam so
// that the sequence can be tested without an adapter.
class SerialFlags {
  public:
    virtual ~SerialFlags() = default;
    // Empty where the driver has no such flags (a pseudo-terminal, many drivers).
    virtual std::optional<int> get(int fd) = 0;
    virtual bool set(int fd, int flags) = 0;
};

// The real ones.
class DeviceSerialFlags final : public SerialFlags {
  public:
    std::optional<int> get(int fd) override;
    bool set(int fd, int flags) override;
};

// Asks the driver for its low-latency mode, in which a USB adapter hands on received bytes at
// once instead of holding them for its latency timer. The flags found, to be put back, when
// the mode was off and is now on; empty when it was on already or the driver cannot do it.
std::optional<int> enableLowLatency(SerialFlags& device, int fd);

// Whether the driver's low-latency mode is on; empty where the driver has no serial flags.
std::optional<bool> lowLatencyMode(SerialFlags& device, int fd);

// Puts back the flags that enableLowLatency found.
void restoreSerialFlags(SerialFlags& device, int fd, int flags);

}  // namespace host
