#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/exit_status.h"
#include "host/line/adapter_facts.h"

namespace app {

// The example udev rule's line for FTDI adapters, and where the package puts the rule.
inline constexpr std::string_view kLatencyRule =
    R"(SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="1")";
inline constexpr std::string_view kLatencyRuleFile =
    "/usr/share/doc/tavren/examples/99-tavren-ftdi.rules";

// What one speed of the check saw.
struct SpeedCheck {
    unsigned bitsPerSecond = 0;
    // Each single byte's time from its write until a byte came back; the samples stop at the
    // first that brings nothing back.
    std::vector<std::chrono::microseconds> turnarounds;
    std::chrono::microseconds wait{0};  // how long a sample waited for nothing
    bool valuesSent = false;            // the 256 values went out (something came back)
    std::vector<std::uint8_t> received;
    std::chrono::microseconds valuesTime{0};  // from their write to the last byte back
    std::size_t lineErrors = 0;               // bytes that came with a framing, parity or
                                              // overrun error
};

// The 256 byte values, in order, as the check sends them.
std::vector<std::uint8_t> allByteValues();

std::chrono::microseconds medianOf(std::vector<std::chrono::microseconds> samples);
// Whether the 256 values took at least half their time on the wire at the speed: a line that
// runs at it (a pseudo-terminal or a TCP line carries bytes at any speed).
bool keepsSpeed(const SpeedCheck& check);
// The delay the path adds to a byte, beyond its own time on a line that keeps the speed.
std::chrono::microseconds delayOf(const SpeedCheck& check);

// The paragraphs of one speed's result (pure).
std::string speedReport(const SpeedCheck& check);

// The adapter's paragraphs from its facts before the program opened it and while it holds
// it, with the driver's low-latency mode then; the udev rule's line when its latency timer
// holds bytes for more than 1 ms (pure).
std::string adapterReport(const std::string& device, const host::AdapterFacts& found,
                          const host::AdapterFacts& held, std::optional<bool> lowLatency);

// 0 when every value came back unchanged at every speed, kNothingBack when nothing came
// back at any, kValuesChanged otherwise (pure).
ExitStatus checkStatus(const std::vector<SpeedCheck>& checks);

}  // namespace app
