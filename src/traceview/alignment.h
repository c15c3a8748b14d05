#pragma once

#include <cstddef>
#include <string>

#include "traceview/trace_rows.h"

namespace traceview {

// How a second trace of one transfer lines up with the first: the direction of each in which
// the same frames crossed (one end's TX and the other's RX, or a station's and the line
// simulator's), and the time to add to the second's times. Found from the bursts of three
// bytes or more that each trace holds once in that direction: the median of their times'
// differences. `matches` 0: nothing in common, no offset.
struct Alignment {
    std::string firstDirection;
    std::string secondDirection;
    Micros offset{0};
    std::size_t matches = 0;
};

Alignment alignTraces(const TraceRows& first, const TraceRows& second);

}  // namespace traceview
