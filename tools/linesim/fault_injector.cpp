/*
 * Decides what becomes of bytes crossing the line and counts the outcomes in the Stats it shares
 * with its owner. pass() treats one byte, in the order silence, loss, bit flip, mapping,
 * duplication. takeGarbage() and silentAt() instead bring a schedule up to the time they are
 * given, drawing the next event as they use up the present one, so they need times that do not go
 * back.
 */
#include "linesim/fault_injector.h"

namespace linesim {

namespace {

enum Stream : std::uint64_t { kBytesAB, kBytesBA, kGarbageAB, kGarbageBA, kSilence };

}  // namespace

// The first garbage and silence times are drawn from the generators here, so the class must keep
// declaring the generators ahead of those times.
FaultInjector::FaultInjector(const Faults& faults, std::uint64_t seed, Stats& stats)
    : faults_(faults),
      stats_(stats),
      byteRandom_{Random(seed, kBytesAB), Random(seed, kBytesBA)},
      garbageRandom_{Random(seed, kGarbageAB), Random(seed, kGarbageBA)},
      silenceRandom_(seed, kSilence),
      nextGarbage_{garbageRandom_[0].exponential(faults.garbagePerSecond),
                   garbageRandom_[1].exponential(faults.garbagePerSecond)},
      silenceStart_(silenceRandom_.exponential(faults.silencesPerSecond)) {}

Passed FaultInjector::pass(Direction d, Time now, std::uint8_t byte) {
    // Every draw is made for every byte, so that each fault's decisions stay the same whatever
    // the other faults are set to.
    Random& random = byteRandom_[index(d)];
    const bool drop = random.chance(faults_.drop);
    const bool flip = random.chance(faults_.flip);
    const auto bit = static_cast<unsigned>(random.below(8));
    const bool duplicate = random.chance(faults_.duplicate);

    DirectionCounts& counts = stats_[d];
    Passed passed;
    if (silentAt(now)) {
        ++counts.silenced;
        passed.silenced = true;
        return passed;
    }
    if (drop) {
        ++counts.dropped;
        return passed;
    }
    if (flip) {
        byte = static_cast<std::uint8_t>(byte ^ (1u << bit));
        ++counts.flipped;
        passed.flipped = true;
    }
    const auto& mapped = faults_.map[byte];
    const std::vector<std::uint8_t> one{byte};
    const std::vector<std::uint8_t>& bytes = mapped ? *mapped : one;
    if (mapped) {
        ++counts.mapped;
        // A mapping by itself counts as a changed value only when its first byte differs: 0A to
        // 0D0A does, FF to FFFF does not, nor does a value mapped to nothing.
        passed.flipped = passed.flipped || (!bytes.empty() && bytes.front() != byte);
    }
    for (int copy = 0; copy < (duplicate ? 2 : 1); ++copy) {
        for (std::uint8_t value : bytes) {
            passed.bytes.at(passed.count++) = value;
        }
    }
    if (duplicate) {
        ++counts.duplicated;
    }
    return passed;
}

bool FaultInjector::silentAt(Time now) {
    if (faults_.silencesPerSecond <= 0 || faults_.silenceLength <= Time{0}) {
        return false;
    }
    while (now >= silenceStart_ + faults_.silenceLength) {
        // A spell that went by between two calls is still counted, unless a call inside it has
        // done so.
        if (!silenceCounted_) {
            ++stats_.silences;
        }
        silenceCounted_ = false;
        silenceStart_ +=
            faults_.silenceLength + silenceRandom_.exponential(faults_.silencesPerSecond);
    }
    if (now < silenceStart_) {
        return false;
    }
    if (!silenceCounted_) {
        ++stats_.silences;
        silenceCounted_ = true;
    }
    return true;
}

std::vector<std::uint8_t> FaultInjector::takeGarbage(Direction d, Time now) {
    std::vector<std::uint8_t> bytes;
    Time& next = nextGarbage_[index(d)];
    Random& random = garbageRandom_[index(d)];
    while (next <= now) {
        const std::size_t length = 1 + random.below(faults_.garbageMaxLength);
        for (std::size_t i = 0; i < length; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(random.next() >> 56));
        }
        DirectionCounts& counts = stats_[d];
        ++counts.bursts;
        counts.garbage += length;
        // Counted from the burst's due time rather than from now, so a late call catches up on the
        // bursts it missed.
        next += random.exponential(faults_.garbagePerSecond);
    }
    return bytes;
}

}  // namespace linesim
