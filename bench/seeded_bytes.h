#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// The same bytes for the same seed on every machine, so that a soak run can be replayed.
std::vector<std::uint8_t> seededBytes(std::uint64_t seed, std::size_t size);

}  // namespace bench
