/*
 * Writes the page's data as JSON text, joined by hand from strings. pageData settles one common
 * start time for the traces, then writes the traces, the alignments and the lanes in the order
 * lanesOf gives. Within a lane, events and faults become flat lists of numbers with each time
 * stored as the difference from the one before, and the script adds them up again. Text taken from
 * a trace passes through jsonString, and the key names and the order of the numbers must agree
 * with what the script reads.
 */
#include "traceview/page_data.h"

#include <algorithm>
#include <cstdio>

#include "trace/wire_trace.h"
#include "wire/wire_format.h"

namespace traceview {

namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The bytes of an event as the trace writes them: hex, each followed by its fault's sign.
std::string hexOf(const Burst& burst, const Event& event) {
    // The event must lie wholly inside the burst, since the bytes are read without a range check.
    std::string text;
    for (std::size_t i = event.offset; i < event.offset + event.size; ++i) {
        // The marks may be fewer than the bytes, and a byte beyond their end counts as unmarked.
        const std::uint8_t mark = i < burst.marks.size() ? burst.marks[i] : 0;
        const std::uint8_t byte = burst.bytes[i];
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        text += hex;
        text += trace::markSign(mark);
    }
    // Only blanks at the end are dropped; those between bytes stay, because the script splits the
    // text into two digits and a sign.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Counts the bytes of both directions, so the two lanes of a trace get the same answer about
// keeping bytes.
std::size_t totalBytes(const TraceRows& rows) {
    std::size_t total = 0;
    for (const Burst& burst : rows.bursts) {
        total += burst.bytes.size();
    }
    return total;
}

// In a trace over the limit, accepted frames, ACKs and NAKs lose their bytes, while damaged, cut
// short, repeated, refused and unanswered frames keep them. The script copes with an event that
// has no bytes by showing its row without the hex.
bool keepsBytes(const Event& event, bool whole) {
    if (whole) {
        return true;
    }
    return !(event.verdict == Verdict::Accepted || event.kind == trace::FrameKind::Ack ||
             event.kind == trace::FrameKind::Nak);
}

// The keys are the names the script looks up in a trace's summary. Times here stay on the trace's
// own clock, and the script adds the shift where it shows one.
std::string summaryOf(const Summary& s) {
    std::string files;
    for (const std::string& file : s.files) {
        files += (files.empty() ? "" : ",") + jsonString(file);
    }
    std::string faults;
    // The order must stay that of the array, because the script takes the position of a count as
    // the index into its table of fault words.
    for (const int count : s.lineFaults) {
        faults += (faults.empty() ? "" : ",") + std::to_string(count);
    }
    // Every field ends with a comma, so something must follow the last one; the byte time, the
    // rate flag and the line faults are therefore written out by hand at the end.
    auto field = [](const char* name, long value) {
        return std::string("\"") + name + "\":" + std::to_string(value) + ",";
    };
    return std::string("{") + "\"files\":[" + files + "]," + field("blockFrames", s.blockFrames) +
           field("blocks", s.blocks) + field("repeats", s.repeats) + field("accepted", s.accepted) +
           field("damaged", s.damaged) + field("damagedComplement", s.damagedComplement) +
           field("damagedCheck", s.damagedCheck) + field("damagedTrailer", s.damagedTrailer) +
           field("cutShort", s.cutShort) + field("damagedNames", s.damagedNames) +
           field("refusedNames", s.refusedNames) + field("acks", s.acks) + field("naks", s.naks) +
           field("cans", s.cans) + field("timeouts", s.timeouts) +
           field("strayBytes", s.strayBytes) + field("longestGap", s.longestGap.count()) +
           field("longestGapAt", s.longestGapAt.count()) + field("first", s.first.count()) +
           field("last", s.last.count()) + field("payloadBytes", s.payloadBytes) +
           field("payloadFrom", s.payloadFrom.count()) + field("payloadTo", s.payloadTo.count()) +
           field("lineSpeed", nearestLineSpeed(s.byteTimeUs)) +
           "\"byteTimeUs\":" + number(s.byteTimeUs) +
           ",\"rateGiven\":" + (s.rateGiven ? "true" : "false") + ",\"lineFaults\":[" + faults +
           "]}";
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A quote or a backslash needs only a backslash before it.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte >= 0x80) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The fields must not overlap: a kind has to stay below 16 and a verdict below 8. A damaged frame
// (verdict 2) with its check and trailer wrong (faults 2 + 4 = 6) gives 2 * 16 + 6 * 1024 = 6176,
// plus its kind; being a repeat as well would add 512.
long eventCode(const Event& event) {
    return static_cast<long>(event.kind) | static_cast<long>(event.verdict) << 4 |
           (event.payload ? 1L : 0L) << 7 | (event.timeout ? 1L : 0L) << 8 |
           (event.repeat ? 1L : 0L) << 9 | static_cast<long>(event.faults) << 10;
}

namespace {

// Within a direction of the transfer: its sending end first, the cable between, the receiving
// end last.
int placeOf(const std::string& direction) {
    if (direction == "TX") {
        return 0;
    }
    return direction == "RX" ? 2 : 1;
}

}  // namespace

// Gathers the lanes in three groups and joins them at the end. With two traces that both have TX
// and RX, where the first's TX matches the second's RX, the order is first TX, second RX, second
// TX, first RX. There must be at least one trace, as the lanes of trace 0 are put in without a
// look at the exchanges.
std::vector<Lane> lanesOf(const std::vector<Exchange>& exchanges,
                          const std::vector<Alignment>& alignments) {
    std::vector<Lane> out{{0, 0}};
    std::vector<Lane> back{{0, 1}};
    std::vector<Lane> apart;
    for (std::size_t i = 1; i < exchanges.size(); ++i) {
        const Alignment& alignment = alignments[i];
        // With no match there is no telling which of its directions belongs to which of the first
        // trace's, so both go to the end together.
        if (alignment.matches == 0) {
            apart.push_back({i, 0});
            apart.push_back({i, 1});
            continue;
        }
        // The match pairs one direction of each trace by name. Here the names are turned into
        // indexes: which group the first's matched direction is in, and which direction of trace i
        // joins that group. The other direction of trace i then goes to the other group.
        const bool firstBack = exchanges[0].directions[1] == alignment.firstDirection;
        const int crossed = exchanges[i].directions[1] == alignment.secondDirection ? 1 : 0;
        (firstBack ? back : out).push_back({i, crossed});
        (firstBack ? out : back).push_back({i, 1 - crossed});
    }
    const auto byPlace = [&exchanges](const Lane& a, const Lane& b) {
        return placeOf(exchanges[a.trace].directions[static_cast<std::size_t>(a.direction)]) <
               placeOf(exchanges[b.trace].directions[static_cast<std::size_t>(b.direction)]);
    };
    // A stable sort keeps traces with the same place in the order they were given.
    std::stable_sort(out.begin(), out.end(), byPlace);
    std::stable_sort(back.begin(), back.end(), byPlace);
    out.insert(out.end(), back.begin(), back.end());
    out.insert(out.end(), apart.begin(), apart.end());
    return out;
}

// The three vectors must be of the same length and in the same order, with at least one trace.
// Output goes trace by trace first, then lane by lane, because a lane refers to its trace by
// index.
std::string pageData(const std::vector<PageTrace>& traces, const std::vector<Exchange>& exchanges,
                     const std::vector<Alignment>& alignments) {
    // Shifts move each trace's clock onto the first's, whose own shift stays zero.
    std::vector<Micros> shift(traces.size(), Micros{0});
    for (std::size_t i = 1; i < traces.size(); ++i) {
        shift[i] = alignments[i].offset;
    }
    // The page's zero is the earliest first time after shifting. A trace without bursts has no
    // time to offer and is passed over; if none has any, the start falls back to zero.
    Micros start = Micros::max();
    for (std::size_t t = 0; t < traces.size(); ++t) {
        if (!traces[t].rows.bursts.empty()) {
            start = std::min(start, exchanges[t].summary.first + shift[t]);
        }
    }
    if (start == Micros::max()) {
        start = Micros{0};
    }
    std::string data = "{\"start\":" + std::to_string(start.count()) + ",\"traces\":[";
    for (std::size_t t = 0; t < traces.size(); ++t) {
        const Exchange& exchange = exchanges[t];
        std::string notes;
        for (const std::string& note : exchange.notes) {
            notes += (notes.empty() ? "" : ",") + jsonString(note);
        }
        std::string gaps;
        // Gaps are written ready for the axis, shifted and counted from the start: one from
        // 2000000 to 2700000 with a shift of -300000 and a start of 500000 becomes
        // [1200000,1900000].
        for (const Gap& gap : exchange.gaps) {
            gaps += (gaps.empty() ? "[" : ",[") +
                    std::to_string((gap.from + shift[t] - start).count()) + "," +
                    std::to_string((gap.to + shift[t] - start).count()) + "]";
        }
        data += (t == 0 ? "" : ",") + std::string("{\"label\":") + jsonString(traces[t].label) +
                ",\"path\":" + jsonString(traces[t].path) + ",\"directions\":[" +
                jsonString(exchange.directions[0]) + "," + jsonString(exchange.directions[1]) +
                "],\"shift\":" + std::to_string(shift[t].count()) +
                ",\"unread\":" + std::to_string(traces[t].rows.unreadLines.size()) +
                ",\"summary\":" + summaryOf(exchange.summary) + ",\"notes\":[" + notes +
                "],\"gaps\":[" + gaps + "]}";
    }
    data += "],\"alignments\":[";
    // The list begins with the second trace, so its position is not the trace's index and the
    // index is written into each entry.
    for (std::size_t i = 1; i < traces.size(); ++i) {
        const Alignment& alignment = alignments[i];
        data += (i == 1 ? "" : ",") + std::string("{\"trace\":") + std::to_string(i) +
                ",\"matches\":" + std::to_string(alignment.matches) +
                ",\"offset\":" + std::to_string(alignment.offset.count()) +
                ",\"first\":" + jsonString(alignment.firstDirection) +
                ",\"second\":" + jsonString(alignment.secondDirection) + "}";
    }
    data += "],\"lanes\":[";
    const std::vector<Lane> lanes = lanesOf(exchanges, alignments);
    for (std::size_t l = 0; l < lanes.size(); ++l) {
        const Lane& lane = lanes[l];
        const Exchange& exchange = exchanges[lane.trace];
        const TraceRows& rows = traces[lane.trace].rows;
        // A total of exactly the limit still keeps everything.
        const bool whole = totalBytes(rows) <= kBytesKeptWhole;
        std::string events;
        std::string bytes;
        std::string names;
        // The first difference is counted from the page's start and each later one from the event
        // before it in this lane. With a start of 1000, events at 1500 and 1800 are written as 500
        // and 300.
        Micros last = start;
        // Counts the events of this lane only, so that it equals the position the script gives an
        // event after decoding. Bytes and names are keyed by it, which is why it must go up for
        // every event written, even one that has neither.
        std::size_t index = 0;
        for (const Event& event : exchange.events) {
            if (event.direction != lane.direction) {
                continue;
            }
            const Micros at = event.at + shift[lane.trace];
            // The third number means the block's number for a block and the size in bytes for
            // anything else. The script needs no size for a block, since it takes its full length
            // as fixed.
            const long size = event.kind == trace::FrameKind::Block ? event.number
                                                                    : static_cast<long>(event.size);
            events += (events.empty() ? "" : ",") + std::to_string((at - last).count()) + "," +
                      std::to_string(eventCode(event)) + "," + std::to_string(size);
            last = at;
            const Burst& burst = rows.bursts[event.burst];
            if (keepsBytes(event, whole)) {
                bytes += (bytes.empty() ? "\"" : ",\"") + std::to_string(index) +
                         "\":" + jsonString(hexOf(burst, event));
            }
            if (event.kind == trace::FrameKind::Name) {
                // The name field is cut out at its fixed place in the frame. The burst must hold
                // the frame up to the end of that field, as subspan does not check the range.
                names +=
                    (names.empty() ? "\"" : ",\"") + std::to_string(index) + "\":" +
                    jsonString(trace::listingName(
                        std::span<const std::uint8_t>(burst.bytes)
                            .subspan(event.offset + wire::kNameBytesAt, wire::kNameBytesSize)));
            }
            ++index;
        }
        // Faults have a running difference of their own, also from the page's start, with two
        // numbers to each: the time and the mark.
        std::string faults;
        Micros lastFault = start;
        for (const LineFault& fault : exchange.faults) {
            if (fault.direction == lane.direction) {
                const Micros at = fault.at + shift[lane.trace];
                faults += (faults.empty() ? "" : ",") + std::to_string((at - lastFault).count()) +
                          "," + std::to_string(fault.mark);
                lastFault = at;
            }
        }
        data += (l == 0 ? "" : ",") + std::string("{\"trace\":") + std::to_string(lane.trace) +
                ",\"direction\":" +
                jsonString(exchange.directions[static_cast<std::size_t>(lane.direction)]) +
                ",\"events\":[" + events + "],\"bytes\":{" + bytes + "},\"names\":{" + names +
                "},\"faults\":[" + faults + "]}";
    }
    return data + "]}";
}

}  // namespace traceview
