/*
 * Turns a run's counters into text, as key=value lines for scripts and as a table for people. Both
 * forms walk the one list in fields(), so they share names and order, and a new member of
 * DirectionCounts appears in neither until it has a row there. summary() puts a heading over
 * countsTable(), which the live display uses on its own.
 */
#include "linesim/stats.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace linesim {

namespace {

using Field = std::pair<const char*, std::uint64_t DirectionCounts::*>;

const std::vector<Field>& fields() {
    // Built on the first call and shared by later ones. Each row pairs a printed name with a
    // pointer to member, so one loop can read the same counter from either direction.
    static const std::vector<Field> table = {
        {"in", &DirectionCounts::in},
        {"out", &DirectionCounts::out},
        {"dropped", &DirectionCounts::dropped},
        {"flipped", &DirectionCounts::flipped},
        {"duplicated", &DirectionCounts::duplicated},
        {"garbage", &DirectionCounts::garbage},
        {"bursts", &DirectionCounts::bursts},
        {"silenced", &DirectionCounts::silenced},
        {"lost", &DirectionCounts::lost},
        {"misread", &DirectionCounts::misread},
        {"mapped", &DirectionCounts::mapped},
    };
    return table;
}

// Rounds down: 1,999,999 ns gives "1".
std::string millis(Time t) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

}  // namespace

std::string keyValues(const RunReport& report) {
    std::string out;
    const auto line = [&out](const std::string& key, const std::string& value) {
        out += key + "=" + value + "\n";
    };
    for (const auto& [name, member] : fields()) {
        // The prefix tells the directions apart: the row "dropped" becomes ab_dropped here and
        // ba_dropped below.
        line(std::string("ab_") + name, std::to_string(report.stats[Direction::AtoB].*member));
    }
    for (const auto& [name, member] : fields()) {
        line(std::string("ba_") + name, std::to_string(report.stats[Direction::BtoA].*member));
    }
    line("silences", std::to_string(report.stats.silences));
    line("pulls", std::to_string(report.stats.pulls));
    line("seed", std::to_string(report.seed));
    line("elapsed_ms", millis(report.elapsed));
    line("ended", report.ended);
    return out;
}

std::string summary(const RunReport& report) {
    return "linesim: ended (" + report.ended + ") after " + millis(report.elapsed) + " ms, seed " +
           std::to_string(report.seed) + "\n" + countsTable(report.stats);
}

std::string countsTable(const Stats& stats) {
    std::string out;
    // The widest row fits: two 20-digit counts, the 11-column name, the spaces and the newline
    // make 56 characters, plus the terminator.
    char row[96];
    std::snprintf(row, sizeof row, "  %-11s %14s %14s\n", "", "a->b", "b->a");
    out += row;
    for (const auto& [name, member] : fields()) {
        // The casts match %llu on platforms where std::uint64_t is a different type, such as
        // unsigned long.
        std::snprintf(row, sizeof row, "  %-11s %14llu %14llu\n", name,
                      static_cast<unsigned long long>(stats[Direction::AtoB].*member),
                      static_cast<unsigned long long>(stats[Direction::BtoA].*member));
        out += row;
    }
    out += "  silences " + std::to_string(stats.silences) + ", pulls " +
           std::to_string(stats.pulls) + "\n";
    return out;
}

}  // namespace linesim
