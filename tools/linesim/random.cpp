/*
 * Derives repeatable pseudo-random values from a seed and a stream number. The constructor
 * stretches the two into four state words, next() steps them, and the other draws take at most one
 * next() each, so the order of calls decides what every caller gets.
 */
#include "linesim/random.h"

#include <algorithm>
#include <cmath>

namespace linesim {

namespace {

std::uint64_t splitMix(std::uint64_t& x) {
    x += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Random::Random(std::uint64_t seed, std::uint64_t stream) {
    std::uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03ull);
    for (auto& word : state_) {
        word = splitMix(x);
    }
}

// xoshiro256**
std::uint64_t Random::next() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

double Random::unit() {
    // The top 53 bits fit a double exactly; the largest result is 1 - 2^-53, which keeps the
    // logarithm in exponential() finite.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

std::uint64_t Random::below(std::uint64_t n) {
    return n == 0 ? 0 : next() % n;
}

Time Random::exponential(double perSecond) {
    if (perSecond <= 0) {
        return Time::max();
    }
    // Capped far beyond any run, so that adding it to a time cannot overflow.
    constexpr double kLongest = 1e17;
    const double ns = std::min(-std::log1p(-unit()) / perSecond * 1e9, kLongest);
    // The added 1 keeps every wait above zero. A draw of 0.5 at 2 events a second gives about 347
    // ms.
    return Time{static_cast<Time::rep>(ns) + 1};
}

}  // namespace linesim
