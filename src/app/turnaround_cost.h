#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace app {

// What a line's turnaround costs the block protocol, which is stop-and-wait: a block frame
// goes out, then the sender waits for the one reply byte. A cycle is the frame's time, the
// reply's and the delay the path adds beyond the bytes' own time on the wire; only the
// frame's 128 data bytes are the file's (pure).
//
// The ceiling: 128 data bytes in 133 + 1 bytes' time, at any speed.
double protocolCeiling();
// The share of the line's rate that carries the file, with `delay` added to every block.
double blockEfficiency(unsigned bitsPerSecond, std::chrono::microseconds delay);
// One byte's time on the wire at the rate, 10 bits of an 8N1 character.
std::chrono::microseconds byteTime(unsigned bitsPerSecond);

struct CostRow {
    unsigned bitsPerSecond = 0;
    std::chrono::microseconds delay{0};
    bool measured = false;  // at this speed; otherwise that of the nearest speed measured
    double efficiency = 0;
};

// A row for each speed of the line-speed table, from the delays measured at some of them;
// empty when none was.
std::vector<CostRow> costRows(const std::map<unsigned, std::chrono::microseconds>& measured);

// The rows as a table of text lines within 80 columns, with its heading.
std::string costTable(const std::vector<CostRow>& rows);

// "16.1 ms", from a second on "1.2 s" (pure).
std::string millisecondsText(std::chrono::microseconds time);

}  // namespace app
