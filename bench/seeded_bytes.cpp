#include "seeded_bytes.h"

namespace bench {

namespace {

// splitmix64: small, and fixed bit for bit (the standard engines' distributions are not).
std::uint64_t nextValue(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

std::vector<std::uint8_t> seededBytes(std::uint64_t seed, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint64_t state = seed;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (i % 8 == 0) {
            value = nextValue(state);
        }
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * (i % 8)));
    }
    return bytes;
}

}  // namespace bench
