#pragma once

#include <string>
#include <vector>

#include "traceview/trace_rows.h"

namespace traceview {

// A trace to draw: its label in the page (the file's name), its path, its rows.
struct PageTrace {
    std::string label;
    std::string path;
    TraceRows rows;
};

// The bursts whose bytes the page keeps in full, for a hover to show: all of them up to this
// many bytes in a trace; beyond it, only those of frames that were not simply accepted.
inline constexpr std::size_t kBytesKeptWhole = 256 * 1024;

// The page of one trace or of several of one transfer (both ends, the cable), lined up on one
// time axis with the first: one self-contained HTML document, its data, style and script
// inline (pure).
std::string pageOf(const std::vector<PageTrace>& traces);

}  // namespace traceview
