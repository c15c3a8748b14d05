#pragma once

#include <cstdint>
#include <vector>

#include "wire/byte_map.h"

namespace testing_support {

// What a path with `map` delivers of a frame, its lead byte aside (no map touches SOH or STX).
inline std::vector<std::uint8_t> throughPath(const std::vector<std::uint8_t>& sent,
                                             const wire::ByteMap& map) {
    std::vector<std::uint8_t> got{sent[0]};
    for (std::size_t at = 1; at < sent.size(); ++at) {
        if (sent[at] == map.from) {
            got.insert(got.end(), map.to.begin(), map.to.begin() + static_cast<long>(map.toSize));
        } else {
            got.push_back(sent[at]);
        }
    }
    return got;
}

}  // namespace testing_support
