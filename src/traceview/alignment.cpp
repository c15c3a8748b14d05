/*
 * Finds the time offset between two traces from bursts with the same bytes. Both are indexed by
 * direction and content, then each pairing of directions is tried; the one with the most common
 * bursts wins.
 */
#include "traceview/alignment.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

namespace traceview {

namespace {

constexpr std::size_t kLeastBytes = 3;

struct Seen {
    Micros at{0};
    int count = 0;
};

// Each direction's bursts by their bytes: where the first came and how many there are.
using Bursts = std::map<std::string, std::unordered_map<std::string, Seen>>;

Bursts burstsOf(const TraceRows& rows) {
    Bursts bursts;
    for (const Burst& burst : rows.bursts) {
        if (burst.bytes.size() < kLeastBytes) {
            continue;
        }
        Seen& seen = bursts[burst.direction][std::string(burst.bytes.begin(), burst.bytes.end())];
        // Only the first copy sets the time; later ones just raise the count.
        if (seen.count++ == 0) {
            seen.at = burst.at;
        }
    }
    return bursts;
}

}  // namespace

Alignment alignTraces(const TraceRows& first, const TraceRows& second) {
    const Bursts a = burstsOf(first);
    const Bursts b = burstsOf(second);
    Alignment best;
    for (const auto& [firstDirection, firstBursts] : a) {
        for (const auto& [secondDirection, secondBursts] : b) {
            std::vector<long long> differences;
            for (const auto& [bytes, seen] : firstBursts) {
                const auto other = secondBursts.find(bytes);
                // Bytes that occur twice could be paired with the wrong copy, so they are left
                // out.
                if (seen.count == 1 && other != secondBursts.end() && other->second.count == 1) {
                    differences.push_back((seen.at - other->second.at).count());
                }
            }
            // A tie keeps the earlier pairing, and no match leaves the defaults.
            if (differences.size() > best.matches) {
                // The median shrugs off a stray match: differences 5, 900 and 7 give 7.
                std::nth_element(differences.begin(),
                                 differences.begin() + static_cast<long>(differences.size() / 2),
                                 differences.end());
                best = {firstDirection, secondDirection,
                        Micros{differences[differences.size() / 2]}, differences.size()};
            }
        }
    }
    return best;
}

}  // namespace traceview
