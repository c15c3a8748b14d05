/*
 * Turns what the line check measured into report text and an exit status, without touching the
 * line itself. A SpeedCheck filled at one speed goes to speedReport for its paragraphs and to
 * delayOf for the cost table, and all of them together go to checkStatus. Whether the line really
 * ran at its speed decides if a byte's own wire time is taken off its turnaround. The adapter's
 * paragraphs come from two sets of facts, before and while the port is held.
 */
#include "app/check_line_report.h"

#include <algorithm>

#include "app/echo_compare.h"
#include "app/turnaround_cost.h"
#include "text/word_wrap.h"

namespace app {

namespace {

constexpr std::size_t kValues = 256;

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Stricter than the wording in speedReport: a byte that arrives with the right value but a parity
// error still fails the speed here.
bool allCameBack(const SpeedCheck& check) {
    return check.valuesSent && check.lineErrors == 0 &&
           changedValues(allByteValues(), check.received).empty();
}

// "16 ms as found, 1 ms while this program holds the port", or the one value.
template <typename Text>
std::string heldWords(std::optional<int> found, std::optional<int> held, Text text) {
    // At least one of the two must hold a value, which the callers test first; with both empty the
    // last line would read an empty optional. A single known value, or two equal ones, is given
    // without the "as found" wording.
    if (found && held && *found != *held) {
        return text(*found) + " as found, " + text(*held) + " while this program holds the port";
    }
    return text(held ? *held : *found);
}

}  // namespace

std::vector<std::uint8_t> allByteValues() {
    std::vector<std::uint8_t> values(kValues);
    for (std::size_t i = 0; i < kValues; ++i) {
        values[i] = static_cast<std::uint8_t>(i);
    }
    return values;
}

// Takes a copy, so sorting leaves the caller's samples in the order they were measured.
std::chrono::microseconds medianOf(std::vector<std::chrono::microseconds> samples) {
    if (samples.empty()) {
        return std::chrono::microseconds{0};
    }
    std::sort(samples.begin(), samples.end());
    // Five samples of 2, 3, 3, 4 and 40 ms give index 2, so 3 ms: one slow sample does not move
    // the result. An even count gives the upper of the middle two.
    return samples[samples.size() / 2];
}

bool keepsSpeed(const SpeedCheck& check) {
    // Doubling the measured time avoids rounding a half. With a byte time of 1 ms the values need
    // 256 ms on the wire, so 128 ms still passes and 127 ms does not. If none came back,
    // valuesTime is still 0 and the answer is false.
    return check.valuesSent && 2 * check.valuesTime >= byteTime(check.bitsPerSecond) * kValues;
}

std::chrono::microseconds delayOf(const SpeedCheck& check) {
    const auto turnaround = medianOf(check.turnarounds);
    if (!keepsSpeed(check)) {
        return turnaround;
    }
    // A turnaround of 17 ms with a byte time of 1 ms leaves 16 ms of delay. The floor of 0 covers
    // a sample that came back quicker than the nominal byte time.
    return std::max(std::chrono::microseconds{0}, turnaround - byteTime(check.bitsPerSecond));
}

std::string speedReport(const SpeedCheck& check) {
    const std::string speed = std::to_string(check.bitsPerSecond) + " bit/s: ";
    // Without a single echo the 256 values were never sent, so nothing further can be reported for
    // this speed.
    if (check.turnarounds.empty()) {
        return text::paragraph(speed + "nothing came back within " + millisecondsText(check.wait) +
                               ": no loopback plug on the line, no far end that echoes, or a dead "
                               "line.");
    }
    std::string text;
    const auto changed = changedValues(allByteValues(), check.received);
    const std::string wireTime = millisecondsText(byteTime(check.bitsPerSecond) * kValues);
    // Tested ahead of `changed`, so that complete silence gets its own words and not a count of
    // altered values.
    if (check.received.empty()) {
        text += text::paragraph(speed +
                                "single bytes came back, but of the 256 values sent after them "
                                "nothing did.");
    } else if (changed.empty()) {
        text += text::paragraph(speed + "all 256 values came back unchanged, in " +
                                millisecondsText(check.valuesTime) + " (" + wireTime +
                                " on the wire).");
    } else {
        text +=
            text::paragraph(speed + plural(changed.size(), "value", "values") +
                            " of the 256 came back otherwise: " + changedWords(changed) +
                            ". Something on the path changes bytes (a terminal program's mapping, "
                            "a telnet without binary mode, a line set to 7 bits or a parity).");
    }
    if (check.lineErrors > 0) {
        text += text::paragraph(plural(check.lineErrors, "byte", "bytes") +
                                    " came with a line error (framing, parity or overrun).",
                                2);
    }
    // The test for received bytes matters: with none, valuesTime is 0 and keepsSpeed is false,
    // which would blame the speed for a silent line.
    if (check.valuesSent && !check.received.empty() && !keepsSpeed(check)) {
        text +=
            text::paragraph("They came back in " + millisecondsText(check.valuesTime) +
                                ", less than half their time on the wire: this line does not run "
                                "at the speed (a pseudo-terminal or a TCP line carries bytes at "
                                "any speed).",
                            2);
    }
    std::string turnaround =
        "Turnaround of one byte: " + millisecondsText(medianOf(check.turnarounds)) +
        " (median of " + std::to_string(check.turnarounds.size()) + ")";
    // Where the speed is not kept, delayOf returns the median itself, and this would only repeat
    // the figure above.
    if (keepsSpeed(check)) {
        turnaround += ", " + millisecondsText(delayOf(check)) + " beyond the byte's own " +
                      millisecondsText(byteTime(check.bitsPerSecond)) + " on the wire";
    }
    text += text::paragraph(turnaround + ".", 2);
    return text;
}

std::string adapterReport(const std::string& device, const host::AdapterFacts& found,
                          const host::AdapterFacts& held, std::optional<bool> lowLatency) {
    // The name in brackets is left out when the path already ends with it, as /dev/ttyUSB0 does
    // with ttyUSB0; a link with another name gets it added.
    std::string text = text::paragraph(
        "Device " + device + (device.ends_with(held.name) ? "" : " (" + held.name + ")") +
        ": driver " + (held.driver.empty() ? "unknown" : held.driver) +
        (held.usb ? ", a USB adapter." : "."));
    if (held.latencyTimerMs || found.latencyTimerMs) {
        text += text::paragraph("Latency timer: " +
                                    heldWords(found.latencyTimerMs, held.latencyTimerMs,
                                              [](int ms) { return std::to_string(ms) + " ms"; }) +
                                    ".",
                                2);
    }
    // Empty and false are different answers here: no such mode at all, or a mode that could not be
    // switched on.
    if (!lowLatency) {
        text += text::paragraph("Low-latency mode: the driver has none.", 2);
    } else {
        text +=
            text::paragraph(*lowLatency ? "Low-latency mode: on while this program holds the port."
                                        : "Low-latency mode: the driver refused it.",
                            2);
    }
    if (held.receiveTrigger || found.receiveTrigger) {
        std::string trigger = "Receive trigger: " +
                              heldWords(found.receiveTrigger, held.receiveTrigger, [](int bytes) {
                                  return plural(static_cast<std::size_t>(bytes), "byte", "bytes");
                              });
        if (held.receiveTrigger && *held.receiveTrigger > 1) {
            trigger +=
                "; a lone reply byte waits out the FIFO's time-out, four characters' "
                "time, and only root may lower it (a udev rule that gives rx_trig_bytes "
                "to the group dialout lifts that)";
        }
        text += text::paragraph(trigger + ".", 2);
    }
    // The larger of the two counts, and a missing timer counts as 0. A timer found at 16 ms and
    // held at 1 ms still brings up the rule, since other programs meet the 16 ms.
    const int slowest = std::max(found.latencyTimerMs.value_or(0), held.latencyTimerMs.value_or(0));
    if (slowest > 1) {
        text += text::paragraph("A latency timer of " + std::to_string(slowest) +
                                    " ms holds each reply that long; the example udev rule " +
                                    std::string(kLatencyRuleFile) +
                                    " sets 1 ms for every FTDI adapter and every program:",
                                2);
        // Added without paragraph(), so the rule is not wrapped and can be copied as one line.
        text += "    " + std::string(kLatencyRule) + "\n";
    }
    return text;
}

ExitStatus checkStatus(const std::vector<SpeedCheck>& checks) {
    // Also true for an empty list, which therefore reports that nothing came back.
    if (std::all_of(checks.begin(), checks.end(),
                    [](const SpeedCheck& check) { return check.turnarounds.empty(); })) {
        return kNothingBack;
    }
    // One silent speed among good ones ends here as kValuesChanged, because allCameBack requires
    // that the values were sent.
    return std::all_of(checks.begin(), checks.end(), allCameBack) ? kAllDelivered : kValuesChanged;
}

}  // namespace app
