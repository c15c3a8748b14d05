#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "linesim/line_types.h"

namespace linesim {

// What happened to the bytes of one direction. Every byte read from the sending end is either
// written to the far end, dropped, silenced, lost, or still on the wire; duplicates and garbage
// add bytes of their own.
struct DirectionCounts {
    std::uint64_t in = 0;          // read from the sending end
    std::uint64_t out = 0;         // written to the receiving end
    std::uint64_t dropped = 0;     // lost to a drop fault
    std::uint64_t flipped = 0;     // delivered with one bit inverted
    std::uint64_t duplicated = 0;  // extra copies put on the wire
    std::uint64_t garbage = 0;     // random bytes put on the wire
    std::uint64_t bursts = 0;      // bursts those garbage bytes came in
    std::uint64_t silenced = 0;    // lost while the line was silent
    std::uint64_t lost = 0;        // nobody at the far end, or the cable pulled
    std::uint64_t misread = 0;     // read wrong by a far end set to another rate (follow)
    std::uint64_t mapped = 0;      // passed through --map, whatever it made of them
};

struct Stats {
    std::array<DirectionCounts, 2> directions{};
    std::uint64_t silences = 0;  // silent spells that began
    std::uint64_t pulls = 0;     // ends pulled

    DirectionCounts& operator[](Direction d) { return directions[index(d)]; }
    const DirectionCounts& operator[](Direction d) const { return directions[index(d)]; }
};

// The end of a run, as the stats file and the closing summary tell it.
struct RunReport {
    Stats stats;
    std::uint64_t seed = 0;
    Time elapsed{0};
    std::string ended;  // "signal", "duration" or "closed"
};

// key=value lines, one a line, for scripts.
std::string keyValues(const RunReport& report);
// A small table for people: a heading, then countsTable.
std::string summary(const RunReport& report);
// The counts of both directions, one row a count.
std::string countsTable(const Stats& stats);

}  // namespace linesim
