#pragma once

#include <string>
#include <vector>

#include "traceview/alignment.h"
#include "traceview/exchange.h"
#include "traceview/page.h"

namespace traceview {

// A lane of the timeline: one direction of one trace.
struct Lane {
    std::size_t trace = 0;
    int direction = 0;
};

// The lanes in the order drawn: each direction of the transfer in turn, the first trace's and
// every trace's that lines up with it: the sending end (TX), the cable (the line simulator's
// trace), the receiving end (RX); a trace that does not line up comes last. `alignments[i]`
// lines trace i up with the first (alignments[0] is not read).
std::vector<Lane> lanesOf(const std::vector<Exchange>& exchanges,
                          const std::vector<Alignment>& alignments);

// The page's data as a JavaScript object literal (JSON): the traces with their summaries and
// notes, the lanes with their events coded as numbers, the gaps, the alignments.
std::string pageData(const std::vector<PageTrace>& traces, const std::vector<Exchange>& exchanges,
                     const std::vector<Alignment>& alignments);

// Event codes shared with the script: the kind in bits 0-3, the verdict in 4-6, payload bit 7,
// time-out bit 8, repeat bit 9, the frame's faults from bit 10.
long eventCode(const Event& event);

// A string as a JSON string, safe inside a script element.
std::string jsonString(std::string_view text);

}  // namespace traceview
