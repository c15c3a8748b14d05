#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trace/frame_scan.h"
#include "traceview/trace_rows.h"

namespace traceview {

// What became of a frame, as its trace shows it: cut short and damaged by its own bytes; a
// repeat by its number, the same as the block before it; accepted or refused by the reply in
// the other direction before the next frame; unanswered when none came.
enum class Verdict { Accepted, Repeated, Damaged, CutShort, Refused, Unanswered };

// The faults of a frame's bytes, as bits.
namespace fault {
inline constexpr std::uint8_t kComplement = 1;
inline constexpr std::uint8_t kCheck = 2;
inline constexpr std::uint8_t kTrailer = 4;
inline constexpr std::uint8_t kNameCheck = 8;
inline constexpr std::uint8_t kNameEnd = 16;
}  // namespace fault

// One thing that crossed: a frame, a reply or a run of stray bytes, in direction 0 or 1 of its
// trace. `burst` and `offset` say where its bytes are in the rows.
struct Event {
    Micros at{0};
    Micros length{0};
    int direction = 0;
    trace::FrameKind kind = trace::FrameKind::Stray;
    int number = -1;  // a block's number
    Verdict verdict = Verdict::Unanswered;
    std::uint8_t faults = 0;
    bool payload = false;  // a block stored: answered with ACK, whole, not the one before again
    bool timeout = false;  // a reply after a silence both ways: the end of a wait
    bool repeat = false;   // a block whose number is the one before it again
    std::size_t burst = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
};

// A fault the line simulator made, at the byte it struck.
struct LineFault {
    Micros at{0};
    int direction = 0;
    std::uint8_t mark = 0;
};

struct Gap {
    Micros from{0};
    Micros to{0};
};

struct Summary {
    std::vector<std::string> files;  // the names of the name frames, as sent
    int blockFrames = 0;
    int repeats = 0;
    int blocks = 0;  // block frames whose number differs from the one before
    int accepted = 0;
    int damaged = 0;  // frames with a part wrong, or cut short; one may have several parts wrong
    int damagedComplement = 0;
    int damagedCheck = 0;
    int damagedTrailer = 0;
    int cutShort = 0;
    int damagedNames = 0;
    int refusedNames = 0;
    int acks = 0;
    int naks = 0;
    int cans = 0;
    int timeouts = 0;
    int strayBytes = 0;
    // By mark bit, flipped first; then the bytes marked "*" (several marks, not told apart).
    std::array<int, 7> lineFaults{};
    Micros longestGap{0};
    Micros longestGapAt{0};
    Micros first{0};
    Micros last{0};
    long payloadBytes = 0;
    Micros payloadFrom{0};
    Micros payloadTo{0};
    double byteTimeUs = 0;   // of the line, from the heading or from the exchange
    bool rateGiven = false;  // the heading gave the rate
};

// A trace made sense of (pure): its two directions as written (the first is TX or A>B when
// the trace has it), its events in time order, the line's faults, the silences both ways that
// last kGapShown or longer, the summary and the notes (headings and diagnosis rows).
struct Exchange {
    std::array<std::string, 2> directions;
    std::vector<Event> events;
    std::vector<LineFault> faults;
    std::vector<Gap> gaps;
    Summary summary;
    std::vector<std::string> notes;
};

inline constexpr Micros kGapShown{500'000};
inline constexpr Micros kTimeoutSilence{1'000'000};

Exchange exchangeOf(const TraceRows& rows);

// The bit rate a heading gives ("9600 bit/s", "9600 bps"), if any.
std::optional<int> headingRate(const std::vector<std::string>& headings);

// The line speed nearest a byte time (10 bits a byte), when one is within 15% of it; 0 for
// none (faster than any: an unpaced line).
int nearestLineSpeed(double byteTimeUs);

}  // namespace traceview
