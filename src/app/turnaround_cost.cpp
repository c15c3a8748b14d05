/*
 * Works out what a turnaround delay costs a protocol that waits for a reply after each block, and
 * prints it as a table. costRows gives each speed of the table a delay, measured or borrowed, and
 * blockEfficiency turns it into a share of the line's rate; costTable sets those shares against
 * protocolCeiling, the same cycle without delay.
 */
#include "app/turnaround_cost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "serial/io_port.h"
#include "text/word_wrap.h"
#include "wire/byte_time.h"
#include "wire/line_speeds.h"
#include "wire/wire_format.h"

namespace app {

namespace {

// One block's cycle: the frame, then the reply byte.
constexpr double kCycleBytes = wire::kBlockFrameSize + 1;

std::string percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100);
    return text;
}

}  // namespace

double protocolCeiling() {
    return static_cast<double>(wire::kBlockDataSize) / kCycleBytes;
}

// The rate must not be 0, as it is the divisor. Rounded to whole microseconds: 10 bits at 9600
// bit/s take 1042.
std::chrono::microseconds byteTime(unsigned bitsPerSecond) {
    return std::chrono::microseconds{
        std::llround(serial::kBitsPerByte * 1e6 / static_cast<double>(bitsPerSecond))};
}

double blockEfficiency(unsigned bitsPerSecond, std::chrono::microseconds delay) {
    const double byteSeconds = wire::byteSeconds(bitsPerSecond);
    // With bytes of 1 ms and a delay of 16 ms, the cycle is 134 + 16 = 150 ms, of which 128 carry
    // data: 85.3 %.
    const double cycle = kCycleBytes * byteSeconds + static_cast<double>(delay.count()) / 1e6;
    return static_cast<double>(wire::kBlockDataSize) * byteSeconds / cycle;
}

std::string millisecondsText(std::chrono::microseconds time) {
    char text[32];
    const double ms = static_cast<double>(time.count()) / 1000.0;
    if (ms >= 1000) {
        std::snprintf(text, sizeof text, "%.1f s", ms / 1000);
    } else {
        std::snprintf(text, sizeof text, "%.1f ms", ms);
    }
    return text;
}

std::vector<CostRow> costRows(const std::map<unsigned, std::chrono::microseconds>& measured) {
    std::vector<CostRow> rows;
    // Also guards the search below, which dereferences the first measurement.
    if (measured.empty()) {
        return rows;
    }
    for (auto speed = wire::kLineSpeeds.rbegin(); speed != wire::kLineSpeeds.rend(); ++speed) {
        const auto rate = static_cast<unsigned>(*speed);
        CostRow row{rate, {}, measured.contains(rate), 0};
        if (row.measured) {
            row.delay = measured.at(rate);
        } else {
            // The nearest speed measured, by ratio: a fixed latency is the same at any speed.
            auto nearest = measured.begin();
            for (auto it = measured.begin(); it != measured.end(); ++it) {
                // The logarithm makes the distance a ratio: for 4800, a measured 9600 (twice)
                // beats 1200 (a quarter), though 1200 is nearer by difference. On a tie the lower
                // speed stays, as the map runs upwards and the comparison is strict.
                if (std::abs(std::log(static_cast<double>(it->first) / rate)) <
                    std::abs(std::log(static_cast<double>(nearest->first) / rate))) {
                    nearest = it;
                }
            }
            row.delay = nearest->second;
        }
        row.efficiency = blockEfficiency(rate, row.delay);
        rows.push_back(row);
    }
    return rows;
}

std::string costTable(const std::vector<CostRow>& rows) {
    std::string text = text::paragraph(
        "What the delay costs a transfer: each block of 128 data bytes goes out in a " +
        std::to_string(wire::kBlockFrameSize) +
        "-byte frame, then the sender waits for a 1-byte reply, so the file gets at most " +
        percent(protocolCeiling()) +
        " of the line's rate, less what the delay measured here adds " +
        "to each block (the partner's own delay comes on top).");
    text += "    bit/s      delay   efficiency   below the ceiling\n";
    bool projected = false;
    for (const CostRow& row : rows) {
        char line[96];
        // The star has a column of its own, blank for a measured speed, so the figures stay
        // aligned. The last column is a difference in percentage points: 95.5 % less 85.3 % shows
        // as 10.2.
        std::snprintf(line, sizeof line, "  %7u %10s%1s %10s %13.1f points\n", row.bitsPerSecond,
                      millisecondsText(row.delay).c_str(), row.measured ? "" : "*",
                      percent(row.efficiency).c_str(), (protocolCeiling() - row.efficiency) * 100);
        text += line;
        projected = projected || !row.measured;
    }
    if (projected) {
        text += "  * not measured at this speed: the delay of the nearest speed measured\n";
    }
    return text;
}

}  // namespace app
