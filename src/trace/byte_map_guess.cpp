#include "trace/byte_map_guess.h"

#include <algorithm>
#include <cstdio>

#include "wire/wire_format.h"

namespace trace {

namespace {

// The maps terminal programs and telnets in text mode are seen to make, one byte for one.
constexpr ByteMap kKnownMaps[] = {{0x0A, 0x0D}, {0x0D, 0x0A}};

}  // namespace

std::optional<ByteMap> byteMapGuess(std::span<const std::uint8_t> data, std::uint8_t check) {
    const std::uint8_t sum = wire::checkByte(data);
    if (sum == check) {
        return std::nullopt;
    }
    for (const ByteMap& map : kKnownMaps) {
        const auto mapped = static_cast<unsigned>(std::count(data.begin(), data.end(), map.to));
        if (check == map.from || mapped == 0 ||
            std::find(data.begin(), data.end(), map.from) != data.end()) {
            continue;
        }
        // Some of the `to` that arrived may have been sent as they are.
        for (unsigned k = 1; k <= mapped; ++k) {
            const auto undone = static_cast<std::uint8_t>(sum + k * (map.from - map.to));
            if (undone == check || (check == map.to && undone == map.from)) {
                return map;
            }
        }
    }
    return std::nullopt;
}

std::string byteMapWords(const ByteMap& map) {
    char text[96];
    std::snprintf(text, sizeof text, "byte %02Xh arrives as %02Xh", map.from, map.to);
    return std::string(text) +
           ": something on the path changes bytes (a terminal program's mapping, a telnet "
           "without binary mode)";
}

}  // namespace trace
