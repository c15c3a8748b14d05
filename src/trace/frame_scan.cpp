/*
 * Splits a burst into pieces by walking it once from the left, then offers checks for the frames
 * found. scanFrames decides by leading bytes and length alone, so a frame with a wrong check is
 * still a frame; blockFaults and nameFaults judge its contents. The pieces come in order and cover
 * the whole burst without gaps.
 */
#include "trace/frame_scan.h"

#include "wire/wire_format.h"

namespace trace {

namespace {

// Leaves kind untouched when it returns false, so the caller may use it only after true.
bool singleKind(std::uint8_t byte, FrameKind& kind) {
    switch (byte) {
        case wire::kAck:
            kind = FrameKind::Ack;
            return true;
        case wire::kNak:
            kind = FrameKind::Nak;
            return true;
        case wire::kCan:
            kind = FrameKind::Can;
            return true;
        case wire::kEot:
            kind = FrameKind::Eot;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<ScannedFrame> scanFrames(std::span<const std::uint8_t> burst) {
    std::vector<ScannedFrame> frames;
    auto add = [&frames](FrameKind kind, std::size_t at, std::size_t size) {
        // Stray bytes at 5 and 6 become one run at 5 of size 2.
        if (kind == FrameKind::Stray && !frames.empty() && frames.back().kind == FrameKind::Stray &&
            frames.back().at + frames.back().size == at) {
            frames.back().size += size;
            return;
        }
        frames.push_back({kind, at, size});
    };
    std::size_t at = 0;
    while (at < burst.size()) {
        const auto rest = burst.subspan(at);
        FrameKind single{};
        if (rest[0] == wire::kSoh) {
            if (rest.size() < wire::kBlockFrameSize) {
                add(FrameKind::BlockCutShort, at, rest.size());
                // The short block has taken all the remaining bytes, so the scan ends.
                break;
            }
            add(FrameKind::Block, at, wire::kBlockFrameSize);
            // Steps over the whole frame, so that a data byte equal to ACK or SOH is not taken for
            // a reply or a new frame.
            at += wire::kBlockFrameSize;
        } else if (rest[0] == wire::kStx && rest.size() >= wire::kNameFrameSize &&
                   rest[1] == wire::kNameMark) {
            add(FrameKind::Name, at, wire::kNameFrameSize);
            at += wire::kNameFrameSize;
        } else if (rest[0] == wire::kStx && rest.size() >= wire::kEndBatchFrameSize &&
                   rest[1] == wire::kEndBatchMark && rest[2] == wire::kEot) {
            add(FrameKind::EndOfBatch, at, wire::kEndBatchFrameSize);
            at += wire::kEndBatchFrameSize;
        } else if (singleKind(rest[0], single)) {
            add(single, at, 1);
            ++at;
        } else {
            // An STX that begins neither a whole name frame nor an end of batch also lands here;
            // the scan goes on at the very next byte.
            add(FrameKind::Stray, at, 1);
            ++at;
        }
    }
    return frames;
}

// The frame must be whole, as its size is not checked. A complement fault tells that number and
// complement disagree, not which of them is damaged.
BlockFaults blockFaults(std::span<const std::uint8_t> frame) {
    const std::uint8_t number = frame[wire::kBlockNumberAt];
    return {
        .complement = frame[wire::kBlockComplementAt] != static_cast<std::uint8_t>(0xFF - number),
        .check = frame[wire::kBlockCheckAt] !=
                 wire::checkByte(frame.subspan(wire::kBlockDataAt, wire::kBlockDataSize)),
        .trailer = frame[wire::kBlockTrailerAt] != wire::kNak,
    };
}

NameFaults nameFaults(std::span<const std::uint8_t> frame) {
    return {
        .check = frame[wire::kNameCheckAt] !=
                 wire::checkByte(frame.subspan(wire::kNameBytesAt, wire::kNameBytesSize)),
        .end = frame[wire::kNameEndAt] != wire::kEot,
    };
}

// Needs at least the 8 base bytes. Only trailing blanks go, so one inside a name stays; an
// all-blank part becomes empty, since npos + 1 is 0, and an empty extension gets no dot.
std::string listingName(std::span<const std::uint8_t> nameBytes) {
    std::string base(nameBytes.begin(), nameBytes.begin() + 8);
    std::string extension(nameBytes.begin() + 8, nameBytes.end());
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    std::string name = extension.empty() ? base : base + "." + extension;
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            c = '?';
        }
    }
    return name;
}

}  // namespace trace
