/*
 * Checks the random faults of a simulated line without a cable around them. Bytes are passed in
 * one at a time with their moment, and each result holds what came out in its place, while counts
 * collect in a Stats object that the test owns. Garbage and silences follow the clock instead of
 * the bytes, so their tests step through time. Seeds are fixed throughout, which makes even the
 * statistical checks repeatable.
 */
#include "linesim/fault_injector.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <vector>

namespace linesim {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::vector<std::uint8_t> someBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // 37 is odd, so any 256 bytes in a row hold every value once: 11, 48, 85 and so on, modulo
        // 256.
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return bytes;
}

// One direction's bytes through the injector, one a microsecond, with what came out of each.
struct Passage {
    // One entry for each byte passed in, at the same index; a byte that was lost has a count of 0.
    std::vector<Passed> passed;
    Stats stats;
};

Passage passAll(const Faults& faults, std::uint64_t seed, const std::vector<std::uint8_t>& bytes,
                Direction d = Direction::AtoB) {
    Passage run;
    // The injector counts into run.stats, so run is declared first and outlives it.
    FaultInjector injector(faults, seed, run.stats);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        run.passed.push_back(injector.pass(d, Time{static_cast<Time::rep>(i) * 1000}, bytes[i]));
    }
    return run;
}

std::vector<std::uint8_t> output(const Passage& run) {
    std::vector<std::uint8_t> out;
    for (const Passed& p : run.passed) {
        // Only the first count entries of a result are output; whatever else its buffer holds is
        // not.
        out.insert(out.end(), p.bytes.begin(), p.bytes.begin() + static_cast<long>(p.count));
    }
    return out;
}

TEST(FaultInjector, NoFaultsPassEveryByteUntouched) {
    const auto bytes = someBytes(1000);
    const Passage run = passAll(Faults{}, 7, bytes);
    EXPECT_EQ(output(run), bytes);
    const DirectionCounts& c = run.stats[Direction::AtoB];
    EXPECT_EQ(c.dropped + c.flipped + c.duplicated + c.silenced + c.garbage, 0u);
}

TEST(FaultInjector, DropAtOneLosesEveryByte) {
    const Passage run = passAll(Faults{.drop = 1}, 7, someBytes(500));
    EXPECT_TRUE(output(run).empty());
    EXPECT_EQ(run.stats[Direction::AtoB].dropped, 500u);
}

TEST(FaultInjector, FlipAtOneInvertsExactlyOneBitOfEveryByte) {
    const auto bytes = someBytes(1000);
    const Passage run = passAll(Faults{.flip = 1}, 7, bytes);
    const auto out = output(run);
    ASSERT_EQ(out.size(), bytes.size());
    std::set<unsigned> bitsHit;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The exclusive or leaves just the changed bits set: 0x0B turned into 0x0F gives 0x04, one
        // bit, at position 2.
        const unsigned difference = bytes[i] ^ out[i];
        ASSERT_EQ(std::popcount(difference), 1) << "byte " << i;
        bitsHit.insert(static_cast<unsigned>(std::countr_zero(difference)));
    }
    EXPECT_EQ(bitsHit.size(), 8u) << "every bit position gets hit";
    EXPECT_EQ(run.stats[Direction::AtoB].flipped, 1000u);
}

TEST(FaultInjector, DuplicateAtOneSendsEveryByteTwice) {
    const auto bytes = someBytes(300);
    const Passage run = passAll(Faults{.duplicate = 1}, 7, bytes);
    std::vector<std::uint8_t> doubled;
    for (std::uint8_t b : bytes) {
        doubled.insert(doubled.end(), {b, b});
    }
    EXPECT_EQ(output(run), doubled);
    EXPECT_EQ(run.stats[Direction::AtoB].duplicated, 300u);
}

// A program in the middle: its values changed, doubled or swallowed, after the other faults,
// and the rest left alone.
TEST(FaultInjector, AMapChangesTheValuesItNames) {
    Faults faults;
    faults.map[0x0A] = std::vector<std::uint8_t>{0x0D, 0x0A};
    // An empty replacement swallows the byte, which is different from having no entry: 0x09 and
    // 0x42 have none and pass unchanged.
    faults.map[0x11] = std::vector<std::uint8_t>{};
    faults.map[0x41] = std::vector<std::uint8_t>{0x61};
    const Passage run = passAll(faults, 7, {0x09, 0x0A, 0x11, 0x41, 0x42});
    EXPECT_EQ(output(run), (std::vector<std::uint8_t>{0x09, 0x0D, 0x0A, 0x61, 0x42}));
    // Counts the input bytes that matched an entry, not the bytes written: 0x0A became two and
    // 0x11 none, yet each adds one.
    EXPECT_EQ(run.stats[Direction::AtoB].mapped, 3u);
    EXPECT_TRUE(run.passed[3].flipped) << "a changed value is marked as struck";
    EXPECT_FALSE(run.passed[0].flipped);
    // Doubling comes before the map, so 0x0A becomes two and each of them is replaced by the pair,
    // four bytes in all. The 0x0A inside a replacement is not mapped again.
    faults.duplicate = 1;
    EXPECT_EQ(output(passAll(faults, 7, {0x0A})),
              (std::vector<std::uint8_t>{0x0D, 0x0A, 0x0D, 0x0A}));
}

struct RateCase {
    const char* name;
    Faults faults;
    // Points to the counter that this fault should raise, so that one test body can serve every
    // fault.
    std::uint64_t DirectionCounts::*counter;
};

class FaultRateTest : public testing::TestWithParam<RateCase> {};

// A probability between 0 and 1 hits about that share of the bytes.
TEST_P(FaultRateTest, HitsAboutItsShare) {
    const RateCase& c = GetParam();
    const Passage run = passAll(c.faults, 99, someBytes(100'000));
    const auto hits = run.stats[Direction::AtoB].*c.counter;
    // 10,000 hits are expected with a standard deviation of about 95, so the limits lie more than
    // five deviations away on either side.
    EXPECT_GT(hits, 9'500u);
    EXPECT_LT(hits, 10'500u);
}

INSTANTIATE_TEST_SUITE_P(
    FaultInjector, FaultRateTest,
    testing::Values(RateCase{"Drop", Faults{.drop = 0.1}, &DirectionCounts::dropped},
                    RateCase{"Flip", Faults{.flip = 0.1}, &DirectionCounts::flipped},
                    RateCase{"Duplicate", Faults{.duplicate = 0.1}, &DirectionCounts::duplicated}),
    testing_support::CaseName{});

TEST(FaultInjector, SameSeedSameFaultsOtherSeedOthers) {
    const Faults faults{.drop = 0.05, .flip = 0.05, .duplicate = 0.05};
    const auto bytes = someBytes(5000);
    const auto first = output(passAll(faults, 1234, bytes));
    EXPECT_EQ(output(passAll(faults, 1234, bytes)), first);
    EXPECT_NE(output(passAll(faults, 1235, bytes)), first);
}

TEST(FaultInjector, DirectionsHaveStreamsOfTheirOwn) {
    const Faults faults{.drop = 0.3};
    const auto bytes = someBytes(2000);
    // Seed, faults and bytes are the same, so only the direction can make the outputs differ.
    EXPECT_NE(output(passAll(faults, 5, bytes, Direction::AtoB)),
              output(passAll(faults, 5, bytes, Direction::BtoA)));
}

// Turning one fault on leaves the decisions of another as they were, so a seed found to show
// a problem keeps showing it while other faults are tried.
TEST(FaultInjector, OneFaultDoesNotShiftAnother) {
    const auto bytes = someBytes(5000);
    const auto droppedAt = [&](const Faults& faults) {
        const Passage run = passAll(faults, 42, bytes);
        std::vector<std::size_t> dropped;
        for (std::size_t i = 0; i < run.passed.size(); ++i) {
            // A count of 0 can only mean a drop here, since flipping and doubling both leave at
            // least one byte. Were all faults to draw from one random sequence, the added draws
            // would move the later drops to other indices.
            if (run.passed[i].count == 0) {
                dropped.push_back(i);
            }
        }
        return dropped;
    };
    const auto alone = droppedAt(Faults{.drop = 0.2});
    EXPECT_FALSE(alone.empty());
    EXPECT_EQ(droppedAt(Faults{.drop = 0.2, .flip = 0.5, .duplicate = 0.5}), alone);
}

TEST(FaultInjector, NoGarbageAtRateZero) {
    Stats stats;
    FaultInjector injector(Faults{.garbagePerSecond = 0}, 3, stats);
    // Time::max() stands for never, so a caller can take the earliest of several times without a
    // special case.
    EXPECT_EQ(injector.nextGarbage(Direction::AtoB), Time::max());
    EXPECT_TRUE(injector.takeGarbage(Direction::AtoB, seconds(1000)).empty());
    EXPECT_EQ(stats[Direction::AtoB].bursts, 0u);
}

TEST(FaultInjector, GarbageComesInBurstsAtItsRate) {
    Stats stats;
    FaultInjector injector(Faults{.garbagePerSecond = 100, .garbageMaxLength = 8}, 3, stats);
    const auto garbage = injector.takeGarbage(Direction::BtoA, seconds(10));
    const DirectionCounts& c = stats[Direction::BtoA];
    // 100 bursts a second over 10 seconds make about 1000, and the limits allow 15 percent either
    // way.
    EXPECT_GT(c.bursts, 850u);
    EXPECT_LT(c.bursts, 1150u);
    EXPECT_EQ(c.garbage, garbage.size());
    // A burst has from 1 to 8 bytes, so the byte count lies between one and eight times the number
    // of bursts.
    EXPECT_GE(c.garbage, c.bursts);
    EXPECT_LE(c.garbage, 8 * c.bursts);
    // Everything due up to the time asked for has been taken, so the next burst has to lie after
    // it.
    EXPECT_GT(injector.nextGarbage(Direction::BtoA), seconds(10));
    EXPECT_EQ(stats[Direction::AtoB].bursts, 0u) << "the other direction's garbage is still due";
}

TEST(FaultInjector, BurstOfOneByteAtMostWhenTheLongestIsOne) {
    Stats stats;
    FaultInjector injector(Faults{.garbagePerSecond = 50, .garbageMaxLength = 1}, 3, stats);
    injector.takeGarbage(Direction::AtoB, seconds(5));
    EXPECT_EQ(stats[Direction::AtoB].garbage, stats[Direction::AtoB].bursts);
}

// Garbage follows time, not the moments it is asked for: waking often or seldom gives the same.
TEST(FaultInjector, GarbageDoesNotDependOnWakeUps) {
    const Faults faults{.garbagePerSecond = 20, .garbageMaxLength = 16};
    Stats onceStats, oftenStats;
    FaultInjector once(faults, 8, onceStats);
    FaultInjector often(faults, 8, oftenStats);
    const auto all = once.takeGarbage(Direction::AtoB, seconds(5));
    std::vector<std::uint8_t> pieces;
    for (Time t{0}; t <= seconds(5); t += milliseconds(3)) {
        const auto piece = often.takeGarbage(Direction::AtoB, t);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
    }
    // Steps of 3 ms end at 4.998 seconds, so this fetches what falls due in the last 2 ms before
    // the two results are compared.
    const auto rest = often.takeGarbage(Direction::AtoB, seconds(5));
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    EXPECT_FALSE(all.empty());
    EXPECT_EQ(pieces, all);
}

TEST(FaultInjector, NeverSilentAtRateZero) {
    Stats stats;
    FaultInjector injector(Faults{.silencesPerSecond = 0, .silenceLength = seconds(1)}, 3, stats);
    for (Time t{0}; t < seconds(100); t += milliseconds(100)) {
        ASSERT_FALSE(injector.silentAt(t));
    }
    EXPECT_EQ(stats.silences, 0u);
}

TEST(FaultInjector, SilenceTakesEveryByteInBothDirections) {
    Stats stats;
    // Starts within a nanosecond or so and lasts the whole test.
    FaultInjector injector(Faults{.silencesPerSecond = 1e9, .silenceLength = seconds(10)}, 3,
                           stats);
    // Starts at 1 ms and not at 0, when the silence might not have begun yet.
    for (int i = 1; i <= 100; ++i) {
        const Time t = milliseconds(i);
        EXPECT_EQ(injector.pass(Direction::AtoB, t, 0x41).count, 0u);
        EXPECT_EQ(injector.pass(Direction::BtoA, t, 0x06).count, 0u);
    }
    EXPECT_EQ(stats[Direction::AtoB].silenced, 100u);
    EXPECT_EQ(stats[Direction::BtoA].silenced, 100u);
    // One spell covers both directions and is counted once, not once for each of them.
    EXPECT_EQ(stats.silences, 1u);
    EXPECT_EQ(stats[Direction::AtoB].dropped, 0u);
}

TEST(FaultInjector, EachSilentSpellCountedOnce) {
    Stats stats;
    FaultInjector injector(Faults{.silencesPerSecond = 10, .silenceLength = milliseconds(20)}, 3,
                           stats);
    std::uint64_t spellsSeen = 0;
    bool wasSilent = false;
    Time silentTime{0};
    for (Time t{0}; t < seconds(100); t += milliseconds(1)) {
        const bool silent = injector.silentAt(t);
        // Only the change from passing to silent counts as a new spell; the samples inside a 20 ms
        // spell add nothing.
        if (silent && !wasSilent) {
            ++spellsSeen;
        }
        if (silent) {
            silentTime += milliseconds(1);
        }
        wasSilent = silent;
    }
    // Spells less than the 1 ms sampling apart look like one here; each is counted once.
    EXPECT_GE(stats.silences, spellsSeen);
    // The wait between spells is under 1 ms about once in a hundred times, so allowing 2 percent
    // more than were seen leaves some margin.
    EXPECT_LE(stats.silences, spellsSeen + spellsSeen / 50);
    // A spell of 20 ms after a wait of 100 ms on average: silent about a sixth of the time.
    EXPECT_GT(stats.silences, 700u);
    // A spell and its wait average 120 ms, which makes about 833 spells in 100 seconds and some
    // 16.7 seconds of silence.
    EXPECT_LT(stats.silences, 960u);
    EXPECT_GT(silentTime, seconds(14));
    EXPECT_LT(silentTime, seconds(19));
}

}  // namespace
}  // namespace linesim
