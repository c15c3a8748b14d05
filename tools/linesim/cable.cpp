/*
 * Carries bytes between two ends in time that the caller passes in. send() books each byte a slot
 * with its direction's pacer, lets the fault injector drop, change or double it, and queues the
 * outcome with an arrival time and marks. The caller runs advance() for garbage and silence, looks
 * at what is due with arrived() and arrivedMarks(), and takes it off with delivered() or lost(),
 * which keep the counts. A loss leaves mark bits for its direction, which put() moves to the next
 * byte. While either end is pulled, nothing is queued.
 */
#include "linesim/cable.h"

#include <algorithm>
#include <stdexcept>

#include "trace/misread.h"
#include "trace/wire_trace.h"

namespace linesim {

namespace {

constexpr std::array<Direction, 2> kDirections = {Direction::AtoB, Direction::BtoA};

}  // namespace

// The three vectors run in parallel, one index per byte, so they must grow and shrink together.
// Times must not go backwards, as arrived() searches them by bisection.
void Cable::Wire::push(Time at, std::uint8_t byte, std::uint8_t mark) {
    bytes.push_back(byte);
    arrivals.push_back(at);
    marks.push_back(mark);
}

// Moves head forward and cuts off the used front only when it is at least 4096 bytes and half of
// what is stored: with 8192 stored, that is when head reaches 4096. The count is not checked here
// but in take().
void Cable::Wire::pop(std::size_t count) {
    head += count;
    if (head == bytes.size()) {
        clear();
    } else if (head >= 4096 && head * 2 >= bytes.size()) {
        // Compacts now and then rather than on every write.
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head));
        arrivals.erase(arrivals.begin(), arrivals.begin() + static_cast<std::ptrdiff_t>(head));
        marks.erase(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
    }
}

void Cable::Wire::clear() {
    bytes.clear();
    arrivals.clear();
    marks.clear();
    head = 0;
}

// stats_ has to stay declared before faults_ in the class, as faults_ is given it while being
// built. Pacers go by direction, and AtoB starts at end A, so the echo setting of A decides the
// first one.
Cable::Cable(const CableConfig& config)
    : faults_(config.faults, config.seed, stats_),
      pacers_{Pacer(config.echoes[index(End::A)] ? 0 : config.bitsPerSecond[0], config.latency),
              Pacer(config.echoes[index(End::B)] ? 0 : config.bitsPerSecond[1], config.latency)},
      followRates_(config.followRates),
      echoes_(config.echoes) {}

void Cable::setEndRates(std::array<std::uint32_t, 2> rates) {
    if (!followRates_) {
        return;
    }
    // Kept as given, zeros included: put() takes a 0 as no rate to compare and passes the byte
    // unchanged. Only the pacing borrows the other end's rate, so {9600, 0} paces both directions
    // at 9600.
    endRates_ = rates;
    // An end without a rate of its own (a TCP end) takes the other end's.
    const std::uint32_t a = rates[0] != 0 ? rates[0] : rates[1];
    const std::uint32_t b = rates[1] != 0 ? rates[1] : rates[0];
    pacers_[index(Direction::AtoB)].setRate(echoes_[index(End::A)] ? 0 : a);
    pacers_[index(Direction::BtoA)].setRate(echoes_[index(End::B)] ? 0 : b);
}

// A byte leaves the wire as the far end's receiver reads it.
void Cable::put(Direction d, Time arrival, std::uint8_t byte, std::uint8_t mark) {
    Wire& wire = wires_[index(d)];
    mark |= lostBefore_[index(d)];
    lostBefore_[index(d)] = 0;
    const std::uint32_t sendRate = endRates_[index(d == Direction::AtoB ? End::A : End::B)];
    const std::uint32_t receiveRate = endRates_[index(d == Direction::AtoB ? End::B : End::A)];
    if (!followRates_ || sendRate == receiveRate || sendRate == 0 || receiveRate == 0) {
        wire.push(arrival, byte, mark);
        return;
    }
    // One byte sent may be read as none, one or several. It counts as one misread however many
    // come out, and they all share its arrival time.
    const std::vector<std::uint8_t> read = trace::misread(byte, sendRate, receiveRate);
    if (read.size() != 1 || read[0] != byte) {
        ++stats_[d].misread;
    }
    for (std::uint8_t value : read) {
        wire.push(arrival, value, mark);
    }
}

void Cable::send(Direction d, Time now, std::span<const std::uint8_t> bytes) {
    DirectionCounts& counts = stats_[d];
    counts.in += bytes.size();
    if (cut()) {
        counts.lost += bytes.size();
        lostBefore_[index(d)] |= trace::mark::kPulledBefore;
        return;
    }
    Pacer& pacer = pacers_[index(d)];
    for (std::uint8_t byte : bytes) {
        // A byte lost on the way has still taken its time on the wire.
        const Time arrival = pacer.schedule(now);
        const Passed passed = faults_.pass(d, now, byte);
        if (passed.count == 0) {
            lostBefore_[index(d)] |=
                passed.silenced ? trace::mark::kSilenceBefore : trace::mark::kDroppedBefore;
        }
        const std::uint8_t flipped = passed.flipped ? trace::mark::kFlipped : 0;
        // The first copy uses the slot booked above; each further copy books its own, so a doubled
        // byte takes two byte times.
        for (std::size_t i = 0; i < passed.count; ++i) {
            put(d, i == 0 ? arrival : pacer.schedule(now), passed.bytes.at(i),
                i == 0 ? flipped : trace::mark::kDoubled | flipped);
        }
    }
}

void Cable::advance(Time now) {
    if (cut()) {
        return;
    }
    // Called for its effect, as the result is dropped: it runs even when no garbage is due.
    faults_.silentAt(now);
    for (Direction d : kDirections) {
        const std::vector<std::uint8_t> garbage = faults_.takeGarbage(d, now);
        for (std::uint8_t byte : garbage) {
            // The slot is booked before the silence is looked at, so silenced garbage still takes
            // up line time.
            const Time arrival = pacers_[index(d)].schedule(now);
            if (faults_.silentAt(now)) {
                ++stats_[d].silenced;
            } else {
                // Garbage does not go through put(): it is not misread where the rates differ, and
                // pending loss marks wait for the next byte sent.
                wires_[index(d)].push(arrival, byte, trace::mark::kGarbage);
            }
        }
    }
}

std::span<const std::uint8_t> Cable::arrived(Direction d, Time now) const {
    const Wire& wire = wires_[index(d)];
    const auto first = wire.arrivals.begin() + static_cast<std::ptrdiff_t>(wire.head);
    // A byte due exactly at `now` counts as arrived: with arrivals 10, 20, 20, 30 and now = 20 the
    // span holds three bytes. It points into the wire's own storage, so use it before anything is
    // put on or taken off.
    const auto end = std::upper_bound(first, wire.arrivals.end(), now);
    return {wire.bytes.data() + wire.head, static_cast<std::size_t>(end - first)};
}

std::span<const std::uint8_t> Cable::arrivedMarks(Direction d, Time now) const {
    const Wire& wire = wires_[index(d)];
    return {wire.marks.data() + wire.head, arrived(d, now).size()};
}

void Cable::take(Direction d, std::size_t count) {
    if (count > wires_[index(d)].size()) {
        throw std::logic_error("linesim: more bytes taken off the wire than it holds");
    }
    wires_[index(d)].pop(count);
}

void Cable::delivered(Direction d, std::size_t count) {
    // Comes first because it throws when the count is too large, which leaves the statistics
    // unchanged.
    take(d, count);
    stats_[d].out += count;
}

void Cable::lost(Direction d, std::size_t count) {
    take(d, count);
    stats_[d].lost += count;
}

std::size_t Cable::onWire(Direction d) const {
    return wires_[index(d)].size();
}

Time Cable::nextArrival(Direction d) const {
    const Wire& wire = wires_[index(d)];
    return wire.size() == 0 ? Time::max() : wire.arrivals[wire.head];
}

Time Cable::nextGarbage() const {
    // Matches advance(), which does nothing while the cable is cut, so a caller does not wake for
    // garbage that will not come.
    if (cut()) {
        return Time::max();
    }
    return std::min(faults_.nextGarbage(Direction::AtoB), faults_.nextGarbage(Direction::BtoA));
}

void Cable::pull(End e) {
    if (pulled_[index(e)]) {
        return;
    }
    pulled_[index(e)] = true;
    ++stats_.pulls;
    for (Direction d : kDirections) {
        if (wires_[index(d)].size() > 0) {
            lostBefore_[index(d)] |= trace::mark::kPulledBefore;
        }
        // The size has to be added to the losses before clear() resets it.
        stats_[d].lost += wires_[index(d)].size();
        wires_[index(d)].clear();
    }
}

}  // namespace linesim
