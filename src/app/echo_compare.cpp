#include "app/echo_compare.h"

#include <algorithm>
#include <limits>

#include "wire/byte_map.h"

namespace app {

namespace {

constexpr std::size_t kMostTaken = 4;

// The cost of `value` arriving as `group`, so that the cheapest laying of the bytes is the one
// a person would read: itself, then itself doubled, then a byte put before it, then one put
// after it, then another value or nothing; each further byte a group takes costs more, so
// that values changed one for one are not read as a few values taking many bytes.
unsigned groupCost(std::uint8_t value, std::span<const std::uint8_t> group) {
    if (group.size() == 1 && group[0] == value) {
        return 0;
    }
    if (group.empty()) {
        return 6;
    }
    const auto more = 2 * static_cast<unsigned>(group.size() - 1);
    if (std::all_of(group.begin(), group.end(), [value](std::uint8_t b) { return b == value; })) {
        return 1 + more;
    }
    if (group.back() == value) {
        return 2 + more;
    }
    if (std::find(group.begin(), group.end(), value) != group.end()) {
        return 3 + more;
    }
    return 6 + more;
}

bool clearsTopBit(const ChangedValue& change) {
    return change.value >= 0x80 && change.arrived.size() == 1 &&
           change.arrived[0] == (change.value & 0x7F);
}

}  // namespace

std::vector<ChangedValue> changedValues(std::span<const std::uint8_t> sent,
                                        std::span<const std::uint8_t> received) {
    const std::size_t n = sent.size();
    const std::size_t m = received.size();
    if (n == 0) {
        return {};
    }
    constexpr unsigned kNone = std::numeric_limits<unsigned>::max();
    // cost[i][j]: the cheapest laying of the first j bytes received on the first i values.
    std::vector<std::vector<unsigned>> cost(n + 1, std::vector<unsigned>(m + 1, kNone));
    std::vector<std::vector<std::size_t>> taken(n + 1, std::vector<std::size_t>(m + 1, 0));
    cost[0][0] = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        // The last value takes whatever is left over, however much.
        const std::size_t most = i == n ? m : kMostTaken;
        for (std::size_t j = 0; j <= m; ++j) {
            for (std::size_t k = 0; k <= std::min(j, most); ++k) {
                if (cost[i - 1][j - k] == kNone) {
                    continue;
                }
                const unsigned c =
                    cost[i - 1][j - k] + groupCost(sent[i - 1], received.subspan(j - k, k));
                if (c < cost[i][j]) {
                    cost[i][j] = c;
                    taken[i][j] = k;
                }
            }
        }
    }
    std::vector<ChangedValue> changed;
    for (std::size_t i = n, j = m; i > 0; --i) {
        const std::size_t k = taken[i][j];
        const auto group = received.subspan(j - k, k);
        if (groupCost(sent[i - 1], group) != 0) {
            changed.push_back({sent[i - 1], {group.begin(), group.end()}});
        }
        j -= k;
    }
    std::reverse(changed.begin(), changed.end());
    return changed;
}

std::string changedWords(const std::vector<ChangedValue>& changed, std::size_t shown) {
    std::string words;
    const auto add = [&words](const std::string& text) {
        words += (words.empty() ? "" : ", ") + text;
    };
    const auto topBit = std::count_if(changed.begin(), changed.end(), clearsTopBit);
    const bool sevenBits = topBit == 0x80;
    if (sevenBits) {
        add("every value from 80h up as itself less 80h (the path carries 7 bits)");
    }
    std::size_t listed = 0;
    std::size_t left = 0;
    for (const ChangedValue& change : changed) {
        if (sevenBits && clearsTopBit(change)) {
            continue;
        }
        if (listed == shown) {
            ++left;
            continue;
        }
        ++listed;
        if (change.arrived.empty()) {
            add(wire::hexByte(change.value) + " vanished");
            continue;
        }
        std::string as;
        for (const std::uint8_t byte : change.arrived) {
            as += " " + wire::hexByte(byte);
        }
        add(wire::hexByte(change.value) + " as" + as);
    }
    if (left > 0) {
        add("and " + std::to_string(left) + " more");
    }
    return words;
}

}  // namespace app
