/*
 * Checks a simulated serial cable by simulated time alone: each test passes in the moments itself,
 * so nothing waits and results are exact to the nanosecond. Bytes go in with send() at a given
 * time, show up in arrived() once their time on the wire and the latency have passed, and stay
 * there until delivered() or lost() takes them off. Faults, garbage and pulled ends change what
 * gets through, and the counters of each direction have to explain the difference.
 */
#include "linesim/cable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "trace/wire_trace.h"

namespace linesim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Bytes = std::vector<std::uint8_t>;

// Copies the bytes out, so that they can be compared as a vector and kept after delivered() has
// taken them off the cable.
Bytes arrivedBytes(const Cable& cable, Direction d, Time t) {
    const auto span = cable.arrived(d, t);
    return Bytes(span.begin(), span.end());
}

// A rate of 0 leaves that direction unpaced: its bytes take no time on the wire. Faults keep their
// defaults until a test sets them.
CableConfig paced(std::uint32_t ab, std::uint32_t ba, Time latency = Time{0}) {
    CableConfig config;
    config.bitsPerSecond = {ab, ba};
    config.latency = latency;
    return config;
}

TEST(Cable, UnpacedPassesStraightThrough) {
    Cable cable(paced(0, 0));
    const Bytes frame = {0x01, 0x01, 0xFE, 0x41, 0x15};
    cable.send(Direction::AtoB, milliseconds(3), frame);
    EXPECT_EQ(arrivedBytes(cable, Direction::AtoB, milliseconds(3)), frame);
    EXPECT_TRUE(cable.arrived(Direction::BtoA, milliseconds(3)).empty());
    // Looking at arrived() took nothing off the wire; only this call does, and only now does the
    // out counter move.
    cable.delivered(Direction::AtoB, frame.size());
    EXPECT_EQ(cable.onWire(Direction::AtoB), 0u);
    EXPECT_EQ(cable.nextArrival(Direction::AtoB), Time::max());
    EXPECT_EQ(cable.stats()[Direction::AtoB].in, 5u);
    EXPECT_EQ(cable.stats()[Direction::AtoB].out, 5u);
}

TEST(Cable, BytesArriveOneByOneAtTheirTimeOnTheWire) {
    Cable cable(paced(9600, 9600, milliseconds(2)));
    cable.send(Direction::AtoB, Time{0}, Bytes{'A', 'B', 'C'});
    // A byte is 10 bits on the wire, so at 9600 bits per second it takes 1,041,666.67 ns, rounded
    // up. Three bytes take exactly 3,125,000 ns. The latency is added once to each arrival and
    // does not add up from byte to byte.
    const Time first = Time{1'041'667} + milliseconds(2);
    EXPECT_EQ(cable.nextArrival(Direction::AtoB), first);
    EXPECT_TRUE(cable.arrived(Direction::AtoB, first - Time{1}).empty());
    EXPECT_EQ(arrivedBytes(cable, Direction::AtoB, first), Bytes{'A'});
    EXPECT_EQ(arrivedBytes(cable, Direction::AtoB, Time{3'125'000} + milliseconds(2) - Time{1}),
              (Bytes{'A', 'B'}));
    // Taking two bytes leaves the third at the front, with its arrival time unchanged.
    cable.delivered(Direction::AtoB, 2);
    EXPECT_EQ(cable.nextArrival(Direction::AtoB), Time{3'125'000} + milliseconds(2));
}

TEST(Cable, EachDirectionHasItsOwnRate) {
    Cable cable(paced(9600, 2400));
    cable.send(Direction::AtoB, Time{0}, Bytes{1});
    cable.send(Direction::BtoA, Time{0}, Bytes{2});
    EXPECT_EQ(cable.nextArrival(Direction::AtoB), Time{1'041'667});
    // 10 bits at 2400 per second are 4,166,666.67 ns, rounded up; the byte going the other way at
    // the same moment does not delay it.
    EXPECT_EQ(cable.nextArrival(Direction::BtoA), Time{4'166'667});
}

// A loopback plug's echo takes no byte time of its own, also on a cable that follows the ends'
// rates; the latency it does take.
TEST(Cable, TheWayBackFromAnEchoEndIsNotPacedAgain) {
    CableConfig config = paced(9600, 9600, milliseconds(1));
    // The flags are in the order A, B: end B echoes, so the direction from B to A is the one that
    // is not paced.
    config.echoes = {false, true};
    Cable cable(config);
    cable.send(Direction::BtoA, Time{0}, Bytes{1});
    EXPECT_EQ(cable.nextArrival(Direction::BtoA), milliseconds(1));
    config.followRates = true;
    Cable following(config);
    // End A's own 2400 now replaces the configured 9600 for what A sends, which is why the byte
    // below takes 4,166,667 ns and not 1,041,667.
    following.setEndRates({2400, 0});
    following.send(Direction::AtoB, Time{0}, Bytes{1});
    following.send(Direction::BtoA, Time{0}, Bytes{2});
    EXPECT_EQ(following.nextArrival(Direction::AtoB), Time{4'166'667} + milliseconds(1));
    EXPECT_EQ(following.nextArrival(Direction::BtoA), milliseconds(1));
}

// When the nth byte, counted from 1, has fully passed at 9600 with 10 bits a byte, rounded up to a
// whole nanosecond. Rounding the total and not each byte keeps errors from adding up: n = 3 gives
// 3,125,000, while three times the rounded 1,041,667 would give 3,125,001.
Time nthByteEnd(std::int64_t n) {
    return Time{(n * 10 * 1'000'000'000 + 9600 - 1) / 9600};
}

// A byte lost on the way still took its time on the wire.
TEST(Cable, DroppedBytesKeepTheirPlaceOnTheWire) {
    CableConfig config = paced(9600, 9600);
    config.faults.drop = 0.5;
    Cable cable(config);
    Bytes sent(40);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // Each byte's value is its index, so a survivor tells which slot it was sent in. If bytes
        // 0 and 1 are dropped, byte 2 still has to arrive at nthByteEnd(3).
        sent[i] = static_cast<std::uint8_t>(i);
    }
    cable.send(Direction::AtoB, Time{0}, sent);
    // The drops are decided in send(), so what is on the wire now is already the final number of
    // survivors.
    const std::size_t survivors = cable.onWire(Direction::AtoB);
    EXPECT_GT(survivors, 0u);
    EXPECT_LT(survivors, sent.size());
    while (cable.onWire(Direction::AtoB) > 0) {
        const Time at = cable.nextArrival(Direction::AtoB);
        const Bytes now = arrivedBytes(cable, Direction::AtoB, at);
        ASSERT_FALSE(now.empty());
        EXPECT_EQ(at, nthByteEnd(now.front() + 1)) << "byte " << int(now.front());
        cable.delivered(Direction::AtoB, 1);
    }
    EXPECT_EQ(cable.stats()[Direction::AtoB].dropped, sent.size() - survivors);
}

TEST(Cable, DuplicateTakesATimeSlotOfItsOwn) {
    CableConfig config = paced(9600, 9600);
    config.faults.duplicate = 1;
    Cable cable(config);
    cable.send(Direction::BtoA, Time{0}, Bytes{0x06, 0x15});
    // Two bytes sent twice fill four slots, and the last copy ends with the fourth; a nanosecond
    // earlier only three have arrived.
    EXPECT_EQ(arrivedBytes(cable, Direction::BtoA, nthByteEnd(4)), (Bytes{0x06, 0x06, 0x15, 0x15}));
    EXPECT_EQ(arrivedBytes(cable, Direction::BtoA, nthByteEnd(4) - Time{1}).size(), 3u);
}

TEST(Cable, GarbageGoesOnTheWireAtItsTime) {
    CableConfig config = paced(0, 0);
    config.faults.garbagePerSecond = 50;
    config.faults.garbageMaxLength = 4;
    Cable cable(config);
    // The earliest burst due in either direction. The seed decides which direction that is, so the
    // counts below are summed over both.
    const Time due = cable.nextGarbage();
    ASSERT_NE(due, Time::max());
    cable.advance(due - Time{1});
    EXPECT_EQ(cable.onWire(Direction::AtoB) + cable.onWire(Direction::BtoA), 0u);
    cable.advance(due);
    const std::size_t garbage = cable.onWire(Direction::AtoB) + cable.onWire(Direction::BtoA);
    EXPECT_GE(garbage, 1u);
    EXPECT_LE(garbage, 4u);
    EXPECT_EQ(cable.stats()[Direction::AtoB].garbage + cable.stats()[Direction::BtoA].garbage,
              garbage);
    EXPECT_GT(cable.nextGarbage(), due);
}

TEST(Cable, SilentLineLosesGarbageToo) {
    CableConfig config = paced(0, 0);
    config.faults.garbagePerSecond = 100;
    // At this rate the silence starts about a nanosecond in, and its 100 seconds outlast the 10
    // advanced below, so it covers the garbage from the start.
    config.faults.silencesPerSecond = 1e9;
    config.faults.silenceLength = seconds(100);
    Cable cable(config);
    cable.advance(seconds(10));
    const DirectionCounts& ab = cable.stats()[Direction::AtoB];
    EXPECT_GT(ab.garbage, 0u);
    // Garbage is counted as made even when the silence swallows it, so the two counters have to
    // agree.
    EXPECT_EQ(ab.silenced, ab.garbage);
    EXPECT_EQ(cable.onWire(Direction::AtoB), 0u);
}

TEST(Cable, NobodyAtTheFarEndLosesWhatArrives) {
    Cable cable(paced(0, 0));
    cable.send(Direction::AtoB, Time{0}, Bytes{1, 2, 3, 4});
    // Takes the bytes off the wire as delivered() does, but counts them as lost and not as out.
    cable.lost(Direction::AtoB, 4);
    EXPECT_EQ(cable.stats()[Direction::AtoB].lost, 4u);
    EXPECT_EQ(cable.stats()[Direction::AtoB].out, 0u);
    EXPECT_EQ(cable.onWire(Direction::AtoB), 0u);
}

TEST(Cable, PulledCableLosesWhatIsOnItAndPassesNothingMore) {
    CableConfig config = paced(9600, 9600);
    config.faults.garbagePerSecond = 10;
    Cable cable(config);
    cable.send(Direction::AtoB, Time{0}, Bytes(10, 0x55));
    cable.send(Direction::BtoA, Time{0}, Bytes(3, 0x15));
    // Pulling one end empties both directions at once, although the bytes were still on their way.
    cable.pull(End::B);
    EXPECT_TRUE(cable.pulled(End::B));
    EXPECT_FALSE(cable.pulled(End::A));
    EXPECT_TRUE(cable.cut());
    EXPECT_EQ(cable.onWire(Direction::AtoB) + cable.onWire(Direction::BtoA), 0u);
    // Both ways, whichever end it came out of.
    cable.send(Direction::BtoA, milliseconds(1), Bytes(2, 0x06));
    cable.send(Direction::AtoB, milliseconds(1), Bytes(5, 0x01));
    cable.advance(seconds(100));
    EXPECT_EQ(cable.onWire(Direction::AtoB) + cable.onWire(Direction::BtoA), 0u);
    EXPECT_EQ(cable.nextGarbage(), Time::max());
    // The 10 bytes on the wire at the pull and the 5 sent after it; the other way it is 3 and 2.
    EXPECT_EQ(cable.stats()[Direction::AtoB].lost, 15u);
    EXPECT_EQ(cable.stats()[Direction::BtoA].lost, 5u);
    EXPECT_EQ(cable.stats().pulls, 1u);
    cable.pull(End::B);
    EXPECT_EQ(cable.stats().pulls, 1u) << "an end is pulled once";
    cable.pull(End::A);
    EXPECT_EQ(cable.stats().pulls, 2u);
}

// Every byte is accounted for: what came out plus what is still on the wire is what went in,
// plus the bytes the line made up, less those it lost.
TEST(Cable, CountsAccountForEveryByte) {
    CableConfig config = paced(9600, 2400, milliseconds(1));
    config.faults = Faults{.drop = 0.02,
                           .flip = 0.02,
                           .duplicate = 0.02,
                           .garbagePerSecond = 5,
                           .garbageMaxLength = 16,
                           .silencesPerSecond = 0.5,
                           .silenceLength = milliseconds(200)};
    config.seed = 77;
    Cable cable(config);
    Bytes frame(133);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(i);
    }
    Time t{0};
    for (int round = 0; round < 200; ++round) {
        // A frame of 133 bytes needs about 138.5 ms at 9600 but a new one comes every 50 ms, so a
        // backlog builds up. That keeps the on-wire part of the balance below from being zero in
        // this direction.
        cable.send(Direction::AtoB, t, frame);
        cable.send(Direction::BtoA, t, Bytes{0x06});
        t += milliseconds(50);
        cable.advance(t);
        cable.delivered(Direction::AtoB, cable.arrived(Direction::AtoB, t).size());
        // Now and then nobody takes the replies.
        const auto replies = cable.arrived(Direction::BtoA, t).size();
        // Rounds 0, 7, 14 and so on lose the replies, so both ways of taking bytes off the wire
        // enter the balance.
        round % 7 == 0 ? cable.lost(Direction::BtoA, replies)
                       : cable.delivered(Direction::BtoA, replies);
    }
    const Stats& stats = cable.stats();
    for (Direction d : {Direction::AtoB, Direction::BtoA}) {
        const DirectionCounts& c = stats[d];
        EXPECT_EQ(c.out + cable.onWire(d),
                  c.in + c.duplicated + c.garbage - c.dropped - c.silenced - c.lost);
        // Only 200 single bytes go from B to A, so about four drops are to be expected at 2
        // percent. That these checks hold rests on the fixed seed.
        EXPECT_GT(c.dropped, 0u);
        EXPECT_GT(c.silenced, 0u);
    }
    EXPECT_GT(stats[Direction::AtoB].flipped, 0u);
    EXPECT_GT(stats[Direction::AtoB].duplicated, 0u);
    EXPECT_GT(stats[Direction::BtoA].lost, 0u);
    EXPECT_GT(stats.silences, 0u);
}

// Each fault the line makes is marked on the byte it struck, or on the next byte after bytes
// it lost, for the trace to show beside it.
TEST(Cable, FaultsAreMarkedOnTheBytesTheyStruck) {
    namespace mark = trace::mark;
    struct Case {
        const char* name;
        Faults faults;
        Bytes sent;
        Bytes marks;  // of what arrives
    };
    Faults flip;
    flip.flip = 1;
    Faults duplicate;
    duplicate.duplicate = 1;
    Faults none;
    const std::vector<Case> cases = {
        {"clean", none, {0x01, 0x02}, {0, 0}},
        {"every bit flipped", flip, {0x01, 0x02}, {mark::kFlipped, mark::kFlipped}},
        {"every byte doubled", duplicate, {0x06}, {0, mark::kDoubled}},
    };
    for (const Case& c : cases) {
        CableConfig config = paced(0, 0);
        config.faults = c.faults;
        Cable cable(config);
        cable.send(Direction::AtoB, milliseconds(1), c.sent);
        // One mark for each arrived byte, in the same order. Of a doubled byte the first copy
        // stays unmarked and the second carries the mark.
        const auto marks = cable.arrivedMarks(Direction::AtoB, milliseconds(1));
        EXPECT_EQ(Bytes(marks.begin(), marks.end()), c.marks) << c.name;
    }

    // Bytes lost to a pulled cable mark the first byte after it is back.
    Cable cable(paced(0, 0));
    cable.pull(End::A);
    // Sent while the end is out, so it never arrives; all that shows of it is the mark on the
    // first 0x15 after the cable is restored.
    cable.send(Direction::AtoB, milliseconds(1), Bytes{0x01});
    cable.restore(End::A);
    cable.send(Direction::AtoB, milliseconds(2), Bytes{0x15, 0x15});
    const auto marks = cable.arrivedMarks(Direction::AtoB, milliseconds(2));
    EXPECT_EQ(Bytes(marks.begin(), marks.end()), (Bytes{mark::kPulledBefore, 0}));
}

TEST(Cable, ADroppedByteMarksTheNextOne) {
    CableConfig config = paced(0, 0);
    config.faults.drop = 0.5;
    Cable cable(config);
    Bytes sent(200, 0x41);
    cable.send(Direction::AtoB, milliseconds(1), sent);
    const auto arrived = cable.arrived(Direction::AtoB, milliseconds(1));
    const auto marks = cable.arrivedMarks(Direction::AtoB, milliseconds(1));
    ASSERT_EQ(marks.size(), arrived.size());
    const auto dropped = cable.stats()[Direction::AtoB].dropped;
    ASSERT_GT(dropped, 0u);
    // Each run of drops followed by a byte marks that byte once.
    const auto markedBytes =
        static_cast<std::size_t>(std::count_if(marks.begin(), marks.end(), [](std::uint8_t m) {
            // Marks are bits that can be combined, so the one of interest is masked out instead of
            // compared with the whole byte.
            return (m & trace::mark::kDroppedBefore) != 0;
        }));
    EXPECT_GT(markedBytes, 0u);
    // Two drops in a row mark one byte, and drops at the very end mark none, so there can be fewer
    // marks than drops but not more.
    EXPECT_LE(markedBytes, dropped);
}

TEST(Cable, SameSeedSameLine) {
    CableConfig config = paced(9600, 9600);
    config.faults = Faults{.drop = 0.05, .flip = 0.05, .duplicate = 0.05, .garbagePerSecond = 20};
    config.seed = 2024;
    // Builds a new cable on each call, so no random state carries over. It reads config by
    // reference, which is how the changed seed reaches the last run.
    const auto runOnce = [&config] {
        Cable cable(config);
        Bytes all;
        for (int i = 0; i < 50; ++i) {
            const Time t = milliseconds(150 * i);
            cable.advance(t);
            cable.send(Direction::AtoB, t, Bytes(133, static_cast<std::uint8_t>(i)));
            // 133 bytes take about 138.5 of the 149 ms. Doubled bytes and garbage can push some
            // past that, and those are picked up in a later round.
            const Bytes got = arrivedBytes(cable, Direction::AtoB, t + milliseconds(149));
            cable.delivered(Direction::AtoB, got.size());
            all.insert(all.end(), got.begin(), got.end());
        }
        return all;
    };
    const Bytes first = runOnce();
    EXPECT_EQ(runOnce(), first);
    config.seed = 2025;
    EXPECT_NE(runOnce(), first);
}

}  // namespace
}  // namespace linesim
