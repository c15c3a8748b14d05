/*
 * Turns the rows of a trace into a timeline of frames, replies, line faults and silences, with a
 * summary of counts. exchangeOf() first settles the two directions and the byte time, since the
 * position of a frame within its burst is reckoned from them. addEvents() then scans the bursts
 * into events, judge() pairs replies with frames and gives verdicts, and findGaps() measures
 * silences and flags late replies. The order matters: judge() relies on events sorted by time, and
 * findGaps() sets flags on events that must already exist. All three fill the same Exchange.
 */
#include "traceview/exchange.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <regex>

#include "wire/line_speeds.h"
#include "wire/wire_format.h"

namespace traceview {

namespace {

using trace::FrameKind;

// The rates a trace's bytes may come at: the line speeds, then the faster ones a host line
// or the simulator may run at.
constexpr std::array<std::uint32_t, 4> kFasterRates = {19200, 38400, 57600, 115200};
// nearestLineSpeed() takes the first rate that fits, so the line speeds go ahead of the faster
// ones.
constexpr auto kKnownRates = [] {
    std::array<std::uint32_t, wire::kLineSpeeds.size() + kFasterRates.size()> rates{};
    std::copy(wire::kLineSpeeds.begin(), wire::kLineSpeeds.end(), rates.begin());
    std::copy(kFasterRates.begin(), kFasterRates.end(), rates.begin() + wire::kLineSpeeds.size());
    return rates;
}();

// The two directions: TX before RX, A>B before B>A, otherwise as first written.
std::array<std::string, 2> directionsOf(const TraceRows& rows) {
    std::vector<std::string> seen;
    for (const Burst& burst : rows.bursts) {
        if (std::find(seen.begin(), seen.end(), burst.direction) == seen.end()) {
            seen.push_back(burst.direction);
        }
    }
    auto has = [&seen](const char* d) {
        return std::find(seen.begin(), seen.end(), d) != seen.end();
    };
    // One of the pair is enough: a trace with only RX still gets TX as direction 0, so the indices
    // keep their meaning.
    if (has("TX") || has("RX")) {
        return {"TX", "RX"};
    }
    if (has("A>B") || has("B>A")) {
        return {"A>B", "B>A"};
    }
    // Pads with empty names when fewer than two directions were seen and drops those past the
    // second, whose bursts addEvents() then skips.
    seen.resize(2);
    return {seen[0], seen[1]};
}

bool isReply(FrameKind kind) {
    return kind == FrameKind::Ack || kind == FrameKind::Nak || kind == FrameKind::Can;
}

// The kinds that can wait for a reply. A stray is neither this nor a reply, so in judge() it
// leaves the waiting frame as it is.
bool isFrame(FrameKind kind) {
    return kind == FrameKind::Block || kind == FrameKind::BlockCutShort ||
           kind == FrameKind::Name || kind == FrameKind::EndOfBatch || kind == FrameKind::Eot;
}

// The byte time the exchange shows: a burst of a frame's size or more is followed in the other
// direction no sooner than its bytes took; the median of the times per byte to the next burst
// the other way is the line's, or just above it (a frame cut short or answered late is one of
// the few on either side).
double byteTimeOf(const TraceRows& rows) {
    std::vector<double> perByte;
    for (std::size_t i = 0; i + 1 < rows.bursts.size(); ++i) {
        const Burst& burst = rows.bursts[i];
        // In a short burst the pause before the answer would outweigh the bytes' own time and
        // spoil the estimate.
        if (burst.bytes.size() < trace::WireTrace::kBytesPerRow) {
            continue;
        }
        for (std::size_t j = i + 1; j < rows.bursts.size(); ++j) {
            if (rows.bursts[j].direction != burst.direction) {
                // Timed from start to start, passing over bursts in the same direction: 100 bytes
                // at 0 answered at 110000 us give 1100 us a byte.
                perByte.push_back(static_cast<double>((rows.bursts[j].at - burst.at).count()) /
                                  static_cast<double>(burst.bytes.size()));
                break;
            }
        }
    }
    if (perByte.empty()) {
        // With nothing to measure, 0 puts all frames of a burst at the burst's own time and gives
        // them no length.
        return 0;
    }
    const auto middle = perByte.begin() + static_cast<long>(perByte.size() / 2);
    std::nth_element(perByte.begin(), middle, perByte.end());
    return *middle;
}

void addEvents(const TraceRows& rows, Exchange& exchange, double byteTime) {
    for (std::size_t b = 0; b < rows.bursts.size(); ++b) {
        const Burst& burst = rows.bursts[b];
        int direction = 0;
        if (burst.direction == exchange.directions[1]) {
            direction = 1;
        } else if (burst.direction != exchange.directions[0]) {
            // A burst in a third direction is left out whole, its marks and notes too.
            continue;
        }
        const std::span<const std::uint8_t> bytes(burst.bytes);
        for (const trace::ScannedFrame& frame : trace::scanFrames(bytes)) {
            Event event;
            // The trace times only the start of a burst, so a frame's time is worked out from its
            // offset: at 9600 bit/s a frame 132 bytes in starts 137500 us later.
            event.at = burst.at + Micros{std::llround(static_cast<double>(frame.at) * byteTime)};
            event.length = Micros{std::llround(static_cast<double>(frame.size) * byteTime)};
            event.direction = direction;
            event.kind = frame.kind;
            event.burst = b;
            event.offset = frame.at;
            event.size = frame.size;
            const auto frameBytes = bytes.subspan(frame.at, frame.size);
            // Only a Block has its number and faults read; judge() counts a BlockCutShort as
            // damaged by its kind alone.
            if (frame.kind == FrameKind::Block) {
                event.number = frameBytes[wire::kBlockNumberAt];
                const trace::BlockFaults faults = trace::blockFaults(frameBytes);
                event.faults = static_cast<std::uint8_t>(
                    (faults.complement ? fault::kComplement : 0) |
                    (faults.check ? fault::kCheck : 0) | (faults.trailer ? fault::kTrailer : 0));
            } else if (frame.kind == FrameKind::Name) {
                const trace::NameFaults faults = trace::nameFaults(frameBytes);
                event.faults = static_cast<std::uint8_t>((faults.check ? fault::kNameCheck : 0) |
                                                         (faults.end ? fault::kNameEnd : 0));
                const std::string name = trace::listingName(
                    frameBytes.subspan(wire::kNameBytesAt, wire::kNameBytesSize));
                auto& files = exchange.summary.files;
                // A damaged name may be misread and is not listed; one sent again after a refusal
                // is listed once.
                if (!faults.any() && std::find(files.begin(), files.end(), name) == files.end()) {
                    files.push_back(name);
                }
            }
            exchange.events.push_back(event);
        }
        // Marks are placed by byte index, whether or not the byte belongs to a frame.
        for (std::size_t i = 0; i < burst.marks.size(); ++i) {
            if (burst.marks[i] != 0) {
                exchange.faults.push_back(
                    {burst.at + Micros{std::llround(static_cast<double>(i) * byteTime)}, direction,
                     burst.marks[i]});
            }
        }
        for (const std::string& note : burst.notes) {
            exchange.notes.push_back(note);
        }
    }
    // The sort is stable so that events at one time keep the trace's order, as all those of a
    // burst do when the byte time is 0. judge() would otherwise pair replies wrongly.
    std::stable_sort(exchange.events.begin(), exchange.events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
}

// Each reply answers the frame in hand the other way; then the verdicts, in order.
void judge(Exchange& exchange) {
    // One waiting frame a direction, by its index. A new frame takes the place of an unanswered
    // one, which then ends as Unanswered. The pairing is a pass of its own because a reply comes
    // after the frame whose verdict needs it.
    std::array<std::optional<std::size_t>, 2> pending;
    std::vector<std::optional<FrameKind>> reply(exchange.events.size());
    for (std::size_t i = 0; i < exchange.events.size(); ++i) {
        const Event& event = exchange.events[i];
        if (isFrame(event.kind)) {
            pending[static_cast<std::size_t>(event.direction)] = i;
        } else if (isReply(event.kind)) {
            auto& answered = pending[static_cast<std::size_t>(1 - event.direction)];
            if (answered) {
                reply[*answered] = event.kind;
                // Once answered, the frame is let go, so a second reply in a row cannot overwrite
                // the first.
                answered.reset();
            }
        }
    }
    Summary& summary = exchange.summary;
    // -1 equals no block number, as those come from a byte. lastNumber follows the blocks as sent,
    // lastStored only those that arrived undamaged and were acknowledged.
    std::array<int, 2> lastNumber{-1, -1};
    std::array<int, 2> lastStored{-1, -1};
    for (std::size_t i = 0; i < exchange.events.size(); ++i) {
        Event& event = exchange.events[i];
        const auto d = static_cast<std::size_t>(event.direction);
        bool repeat = false;
        switch (event.kind) {
            case FrameKind::Block:
                ++summary.blockFrames;
                // Compared with the block just before it in the same direction, damaged or not, so
                // a block sent again after a NAK counts as a repeat and not as a new block.
                repeat = event.number == lastNumber[d];
                event.repeat = repeat;
                lastNumber[d] = event.number;
                summary.repeats += repeat ? 1 : 0;
                summary.blocks += repeat ? 0 : 1;
                summary.damagedComplement += (event.faults & fault::kComplement) != 0 ? 1 : 0;
                summary.damagedCheck += (event.faults & fault::kCheck) != 0 ? 1 : 0;
                summary.damagedTrailer += (event.faults & fault::kTrailer) != 0 ? 1 : 0;
                break;
            case FrameKind::BlockCutShort:
                ++summary.cutShort;
                break;
            case FrameKind::Name:
                summary.damagedNames += event.faults != 0 ? 1 : 0;
                summary.refusedNames += reply[i] == FrameKind::Nak ? 1 : 0;
                break;
            case FrameKind::Ack:
                ++summary.acks;
                break;
            case FrameKind::Nak:
                ++summary.naks;
                break;
            case FrameKind::Can:
                ++summary.cans;
                break;
            case FrameKind::Stray:
                // Strays are counted in bytes, not in events.
                summary.strayBytes += static_cast<int>(event.size);
                break;
            case FrameKind::EndOfBatch:
            case FrameKind::Eot:
                break;
        }
        if (!isFrame(event.kind)) {
            continue;
        }
        // A frame with several faults counts once here, while the counters above take each fault
        // separately.
        summary.damaged += event.kind == FrameKind::BlockCutShort || event.faults != 0 ? 1 : 0;
        // The frame's own state goes before the reply: a damaged block that drew a NAK is Damaged,
        // not Refused. A repeat is Repeated whatever the answer, and both NAK and CAN mean
        // Refused.
        if (event.kind == FrameKind::BlockCutShort) {
            event.verdict = Verdict::CutShort;
        } else if (event.faults != 0) {
            event.verdict = Verdict::Damaged;
        } else if (repeat) {
            event.verdict = Verdict::Repeated;
        } else if (reply[i] == FrameKind::Ack) {
            event.verdict = Verdict::Accepted;
        } else if (reply[i]) {
            event.verdict = Verdict::Refused;
        } else {
            event.verdict = Verdict::Unanswered;
        }
        // Payload is kept apart from the verdict. If block 5 is refused and then sent again and
        // acknowledged, the second is Repeated yet carries the payload. If block 5 is acknowledged
        // twice, accepted rises by 2 but only the first copy is payload.
        if (event.kind == FrameKind::Block && event.faults == 0 && reply[i] == FrameKind::Ack) {
            summary.accepted += 1;
            if (event.number != lastStored[d]) {
                event.payload = true;
                lastStored[d] = event.number;
            }
        }
    }
}

// The silences both ways: from the end of what crossed last to the next burst.
void findGaps(const TraceRows& rows, Exchange& exchange, double byteTime) {
    Summary& summary = exchange.summary;
    // Negative until a burst has been seen, so the time before the first one is not taken for a
    // silence.
    Micros lastEnd{-1};
    std::vector<std::pair<Micros, Micros>> silences;
    for (const Burst& burst : rows.bursts) {
        if (lastEnd.count() >= 0 && burst.at > lastEnd) {
            const Micros gap = burst.at - lastEnd;
            // Of equal gaps the earliest is kept.
            if (gap > summary.longestGap) {
                summary.longestGap = gap;
                summary.longestGapAt = lastEnd;
            }
            if (gap >= kGapShown) {
                exchange.gaps.push_back({lastEnd, burst.at});
            }
            // Kept for gaps of every length, in the order of the bursts; the binary search below
            // needs rising times.
            silences.emplace_back(burst.at, gap);
        }
        const Micros end =
            burst.at + Micros{std::llround(static_cast<double>(burst.bytes.size()) * byteTime)};
        // Bursts both ways may overlap: one lasting until 100 ms is not cut back by a single byte
        // the other way at 20 ms.
        lastEnd = std::max(lastEnd, end);
    }
    if (!rows.bursts.empty()) {
        summary.first = rows.bursts.front().at;
        summary.last = lastEnd;
    }
    for (Event& event : exchange.events) {
        // Only a reply that opens its burst has the silence directly before it.
        if (!isReply(event.kind) || event.offset != 0) {
            continue;
        }
        const auto found = std::lower_bound(
            silences.begin(), silences.end(), event.at,
            [](const std::pair<Micros, Micros>& s, Micros at) { return s.first < at; });
        // Exact equality works because an event at offset 0 has its burst's own time, with no
        // rounding added.
        if (found != silences.end() && found->first == event.at &&
            found->second >= kTimeoutSilence) {
            event.timeout = true;
            ++summary.timeouts;
        }
    }
}

}  // namespace

std::optional<int> headingRate(const std::vector<std::string>& headings) {
    static const std::regex rate("([0-9]+) ?(bit/s|bps)");
    for (const std::string& heading : headings) {
        std::smatch match;
        // Only the first match in a heading is looked at; a value of 0 or above 4'000'000 moves
        // the search on to the next heading.
        if (std::regex_search(heading, match, rate)) {
            const int value = std::stoi(match[1].str());
            if (value > 0 && value <= 4'000'000) {
                return value;
            }
        }
    }
    return std::nullopt;
}

int nearestLineSpeed(double byteTimeUs) {
    // Guards the division; 0 also stands for a rate that fits none of the known ones.
    if (byteTimeUs <= 0) {
        return 0;
    }
    // Ten bits a byte and a million microseconds a second make 10e6. A byte time of 90 us gives
    // 111111 bit/s, 4089 off 115200 and within its 15 percent of 17280.
    const double bitsPerSecond = 10e6 / byteTimeUs;
    for (const std::uint32_t speed : kKnownRates) {
        if (std::abs(bitsPerSecond - speed) <= 0.15 * speed) {
            return static_cast<int>(speed);
        }
    }
    return 0;
}

Exchange exchangeOf(const TraceRows& rows) {
    Exchange exchange;
    exchange.directions = directionsOf(rows);
    exchange.notes = rows.headings;
    Summary& summary = exchange.summary;
    // A rate in the headings beats the estimate, which includes the answering delay; 9600 bit/s
    // gives 1041.67 us a byte.
    if (const auto rate = headingRate(rows.headings)) {
        summary.byteTimeUs = 10e6 / *rate;
        summary.rateGiven = true;
    } else {
        summary.byteTimeUs = byteTimeOf(rows);
    }
    addEvents(rows, exchange, summary.byteTimeUs);
    judge(exchange);
    findGaps(rows, exchange, summary.byteTimeUs);
    for (const LineFault& line : exchange.faults) {
        // '*' tells only that a byte had several marks, not which, so these go to the last slot.
        // In the others the slot is the bit's position: mark 4 counts in slot 2.
        if (line.mark == markOfSign('*')) {
            ++summary.lineFaults.back();
            continue;
        }
        for (std::size_t bit = 0; bit + 1 < summary.lineFaults.size(); ++bit) {
            summary.lineFaults[bit] += (line.mark & (1U << bit)) != 0 ? 1 : 0;
        }
    }
    bool any = false;
    for (const Event& event : exchange.events) {
        if (event.payload) {
            summary.payloadBytes += static_cast<long>(wire::kBlockDataSize);
            // The span runs from the start of the first payload block to the end of the last; the
            // flag, unlike a test for 0, also holds for a first block at time 0.
            summary.payloadFrom = any ? summary.payloadFrom : event.at;
            summary.payloadTo = event.at + event.length;
            any = true;
        }
    }
    return exchange;
}

}  // namespace traceview
