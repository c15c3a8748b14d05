#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trace/wire_trace.h"

namespace traceview {

using trace::Micros;

// One burst of a wire trace read back: its time, its direction as written ("TX", "RX", "A>B",
// "B>A"), its bytes, the line simulator's mark of each byte (all 0 when none was written) and
// the rows below it that are neither its hex nor the names and faults the bytes already give
// (a later writer's diagnosis, kept as text).
struct Burst {
    Micros at{0};
    std::string direction;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> marks;
    std::vector<std::string> notes;
};

// A whole wire trace read back (pure): the "#" rows, the bursts in the order written, and the
// rows that could not be read, by line number, so that a file that is no trace says so.
struct TraceRows {
    std::vector<std::string> headings;
    std::vector<Burst> bursts;
    std::vector<std::size_t> unreadLines;
    std::size_t lines = 0;
};

// Reads the text of a trace, of this version or an older one (without "=" and "!" rows, without
// marks).
TraceRows readTraceRows(std::string_view text);

// The mark bit that a sign after a byte's hex stands for ("*" for several gives all it could
// be, since the row does not say which).
std::uint8_t markOfSign(char sign);

}  // namespace traceview
