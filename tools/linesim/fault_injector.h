#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "linesim/line_types.h"
#include "linesim/random.h"
#include "linesim/stats.h"

namespace linesim {

// What a program in the middle makes of each byte value it passes on (a terminal program's
// mapping, a telnet without binary mode): nothing for a value it leaves alone, else the bytes
// it sends in its place, none to two.
inline constexpr std::size_t kLongestMapping = 2;
using ByteMap = std::array<std::optional<std::vector<std::uint8_t>>, 256>;

struct Faults {
    double drop = 0;              // probability that a byte is lost
    double flip = 0;              // probability that one bit of a byte is inverted
    double duplicate = 0;         // probability that a byte arrives twice
    double garbagePerSecond = 0;  // bursts of random bytes a second, in each direction
    std::size_t garbageMaxLength = 16;
    double silencesPerSecond = 0;  // silent spells a second; nothing passes either way in one
    Time silenceLength{0};
    ByteMap map{};  // every byte, in both directions, after the faults above
};

// What the line makes of one byte put on it.
struct Passed {
    std::array<std::uint8_t, 2 * kLongestMapping> bytes{};
    // 0 (dropped, silenced or mapped to nothing), 1, or more (duplicated, mapped to two)
    std::size_t count = 0;
    bool silenced = false;  // lost in a silent spell rather than dropped
    bool flipped = false;   // a bit inverted, or the value mapped to another
};

// Decides every fault from a seed. Per-byte faults draw from a stream of their direction, in
// the order the bytes come, so they repeat exactly for the same bytes; garbage and silences
// follow a schedule in time of their own.
class FaultInjector {
  public:
    FaultInjector(const Faults& faults, std::uint64_t seed, Stats& stats);

    Passed pass(Direction d, Time now, std::uint8_t byte);
    // Whether the line is silent at `now`; counts each silent spell once it has begun.
    bool silentAt(Time now);
    // The bursts of garbage due in direction d by `now`, one after the other.
    std::vector<std::uint8_t> takeGarbage(Direction d, Time now);
    Time nextGarbage(Direction d) const { return nextGarbage_[index(d)]; }

  private:
    Faults faults_;
    Stats& stats_;
    std::array<Random, 2> byteRandom_;
    std::array<Random, 2> garbageRandom_;
    Random silenceRandom_;
    std::array<Time, 2> nextGarbage_;
    Time silenceStart_;
    bool silenceCounted_ = false;
};

}  // namespace linesim
