#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "linesim/fault_injector.h"
#include "linesim/line_types.h"
#include "linesim/pacer.h"
#include "linesim/stats.h"

namespace linesim {

struct CableConfig {
    std::array<std::uint32_t, 2> bitsPerSecond{};  // by Direction; 0 = unpaced
    Time latency{0};
    Faults faults;
    std::uint64_t seed = 1;
    // Each direction paced at the rate its sending end set (see setEndRates), and misread
    // where the receiving end's rate differs.
    bool followRates = false;
    // By End: a loopback plug, whose echo is on the wire while the byte is, so that the way
    // back from it takes no byte time of its own (the latency it does).
    std::array<bool, 2> echoes{};
};

// The null-modem cable as data: bytes put on it at a time come out of the far end at the time
// their direction's schedule says, after the faults have had their way with them. It makes no
// system call; the I/O shell feeds it what it read and writes out what has arrived.
class Cable {
  public:
    explicit Cable(const CableConfig& config);
    Cable(const Cable&) = delete;
    Cable& operator=(const Cable&) = delete;

    // Bytes read at `now` from the end direction d starts at.
    void send(Direction d, Time now, std::span<const std::uint8_t> bytes);
    // The rates the two ends have set (by End; 0 for an end that has none), for a cable that
    // follows them: each direction's schedule takes its sending end's rate.
    void setEndRates(std::array<std::uint32_t, 2> rates);
    std::uint32_t rate(Direction d) const { return pacers_[index(d)].rate(); }
    // Lets the line's own events happen up to `now`: bursts of garbage, silent spells.
    void advance(Time now);

    // The bytes that have reached the far end by `now`, oldest first. Take them off with
    // delivered() once written, or with lost() when nobody is there to take them.
    std::span<const std::uint8_t> arrived(Direction d, Time now) const;
    // What the line did to each of those bytes, or just before it (trace::mark bits).
    std::span<const std::uint8_t> arrivedMarks(Direction d, Time now) const;
    void delivered(Direction d, std::size_t count);
    void lost(Direction d, std::size_t count);

    // Bytes still on the wire (arrived or not) in direction d.
    std::size_t onWire(Direction d) const;
    // When the oldest byte on the wire arrives; Time::max() when the wire is empty.
    Time nextArrival(Direction d) const;
    // When the next burst of garbage is due in either direction; Time::max() for none.
    Time nextGarbage() const;

    // The cable is pulled out at end e: what is on the wire is lost, and nothing passes any more
    // in either direction. The first pull of each end counts.
    void pull(End e);
    bool pulled(End e) const { return pulled_[index(e)]; }
    // The cable is plugged in again at end e.
    void restore(End e) { pulled_[index(e)] = false; }
    bool cut() const { return pulled_[0] || pulled_[1]; }

    const Stats& stats() const { return stats_; }

  private:
    // Bytes on the wire with their arrival times, which never decrease.
    struct Wire {
        std::vector<std::uint8_t> bytes;
        std::vector<Time> arrivals;
        std::vector<std::uint8_t> marks;
        std::size_t head = 0;

        std::size_t size() const { return bytes.size() - head; }
        void push(Time at, std::uint8_t byte, std::uint8_t mark);
        void pop(std::size_t count);
        void clear();
    };

    void take(Direction d, std::size_t count);
    void put(Direction d, Time arrival, std::uint8_t byte, std::uint8_t mark);

    Stats stats_;
    FaultInjector faults_;
    std::array<Pacer, 2> pacers_;
    std::array<Wire, 2> wires_;
    std::array<bool, 2> pulled_{};
    // By Direction: what was lost since the last byte put on, marked on the next one.
    std::array<std::uint8_t, 2> lostBefore_{};
    bool followRates_;
    std::array<bool, 2> echoes_;
    std::array<std::uint32_t, 2> endRates_{};  // by End, for a cable that follows them
};

}  // namespace linesim
