#include "wire/byte_map.h"

#include <algorithm>
#include <cstdio>

#include "wire/wire_format.h"

namespace wire {

namespace {

constexpr ByteMap kKnownMaps[] = {
    {0x0A, {0x0D, 0x00}, 1}, {0x0D, {0x0A, 0x00}, 1}, {0x0A, {0x0D, 0x0A}, 2},
    {0x0D, {0x0D, 0x00}, 2}, {0xFF, {0xFF, 0xFF}, 2},
};

using FrameBytes = std::array<std::uint8_t, kBlockFrameSize>;

// How many bytes the frame that `lead` begins has; 0 for a byte that begins no checked frame.
std::size_t frameSize(std::uint8_t lead) {
    if (lead == kSoh) {
        return kBlockFrameSize;
    }
    return lead == kStx ? kNameFrameSize : 0;
}

// Where a frame's checked bytes and its check are, and whether the rest of it is right.
struct Layout {
    std::size_t coveredAt;
    std::size_t coveredSize;
    std::size_t checkAt;
};

Layout layoutOf(std::uint8_t lead) {
    if (lead == kSoh) {
        return {kBlockDataAt, kBlockDataSize, kBlockCheckAt};
    }
    return {kNameBytesAt, kNameBytesSize, kNameCheckAt};
}

// All but the check: a block's complement and trailer, a name frame's mark and end.
bool frameRestRight(std::span<const std::uint8_t> frame) {
    if (frame[0] == kSoh) {
        return frame[kBlockComplementAt] == 0xFF - frame[kBlockNumberAt] &&
               frame[kBlockTrailerAt] == kNak;
    }
    return frame[1] == kNameMark && frame[kNameEndAt] == kEot;
}

bool wholeFrame(std::span<const std::uint8_t> frame) {
    const Layout layout = layoutOf(frame[0]);
    return frameRestRight(frame) &&
           frame[layout.checkAt] == checkByte(frame.subspan(layout.coveredAt, layout.coveredSize));
}

// One for one: every `from` became `to`, and any `to` may have been sent as it is. The check
// only sums the covered bytes, so of those only how many are undone counts; a block's number
// and complement and the check byte itself are tried each way.
bool undoneOneForOne(std::span<const std::uint8_t> frame, const ByteMap& map) {
    const std::uint8_t to = map.to[0];
    if (std::find(frame.begin() + 1, frame.end(), map.from) != frame.end()) {
        return false;
    }
    const Layout layout = layoutOf(frame[0]);
    const auto covered = frame.subspan(layout.coveredAt, layout.coveredSize);
    const auto mapped = static_cast<unsigned>(std::count(covered.begin(), covered.end(), to));
    const unsigned sum = checkByte(covered);
    const std::size_t header = frame[0] == kSoh ? 2 : 0;  // a block's number and complement
    FrameBytes copy{};
    std::copy(frame.begin(), frame.end(), copy.begin());
    const auto undo = [&](std::size_t at, bool undone) {
        copy[at] = undone && frame[at] == to ? map.from : frame[at];
        return undone && frame[at] == to;
    };
    for (unsigned ways = 0; ways < (1U << (header + 1)); ++ways) {
        bool any = false;
        for (std::size_t i = 0; i < header; ++i) {
            any = undo(kBlockNumberAt + i, ((ways >> i) & 1U) != 0) || any;
        }
        any = undo(layout.checkAt, ((ways >> header) & 1U) != 0) || any;
        if (!frameRestRight(std::span(copy.data(), frame.size()))) {
            continue;
        }
        for (unsigned k = any ? 0 : 1; k <= mapped; ++k) {
            if (static_cast<std::uint8_t>(sum + k * (map.from - to)) == copy[layout.checkAt]) {
                return true;
            }
        }
    }
    return false;
}

// A byte added: undone from the front, every `to` pair back to its `from`, as far as the frame
// reaches.
bool undoneWithByteAdded(std::span<const std::uint8_t> arrived, std::size_t size,
                         const ByteMap& map) {
    FrameBytes frame{};
    std::size_t made = 0;
    bool changed = false;
    for (std::size_t at = 0; made < size && at < arrived.size();) {
        if (at + 1 < arrived.size() && arrived[at] == map.to[0] && arrived[at + 1] == map.to[1]) {
            frame[made++] = map.from;
            at += 2;
            changed = true;
        } else {
            frame[made++] = arrived[at++];
        }
    }
    return changed && made == size && wholeFrame(std::span(frame.data(), size));
}

// Whether `heard` begins with `sent` as it is after `map`, when given.
bool heardAs(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> heard,
             const ByteMap* map) {
    std::size_t at = 0;
    const auto next = [&](std::uint8_t byte) { return at < heard.size() && heard[at++] == byte; };
    for (const std::uint8_t byte : sent) {
        if (map == nullptr || byte != map->from) {
            if (!next(byte)) {
                return false;
            }
            continue;
        }
        for (std::size_t k = 0; k < map->toSize; ++k) {
            if (!next(map->to[k])) {
                return false;
            }
        }
    }
    return true;
}

std::string mapText(const char* first, const ByteMap& map) {
    std::string text = std::string(first) + " " + hexByte(map.from) + " arrives as";
    for (std::size_t k = 0; k < map.toSize; ++k) {
        text += " " + hexByte(map.to[k]);
    }
    return text;
}

}  // namespace

std::span<const ByteMap> knownByteMaps() {
    return kKnownMaps;
}

std::string hexByte(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02Xh", byte);
    return text;
}

std::optional<ByteMap> byteMapGuess(std::span<const std::uint8_t> arrived) {
    const std::size_t size = arrived.empty() ? 0 : frameSize(arrived[0]);
    if (size == 0 || arrived.size() < size || wholeFrame(arrived.first(size))) {
        return std::nullopt;
    }
    for (const ByteMap& map : kKnownMaps) {
        if (map.toSize == 1 ? undoneOneForOne(arrived.first(size), map)
                            : undoneWithByteAdded(arrived, size, map)) {
            return map;
        }
    }
    return std::nullopt;
}

std::optional<Echo> echoOf(std::span<const std::uint8_t> sent,
                           std::span<const std::uint8_t> heard) {
    if (sent.empty()) {
        return std::nullopt;
    }
    for (std::size_t at = 0; at < heard.size(); ++at) {
        if (heard[at] != sent[0]) {
            continue;
        }
        const auto rest = heard.subspan(at);
        if (heardAs(sent, rest, nullptr)) {
            return Echo{};
        }
        for (const ByteMap& map : kKnownMaps) {
            if (heardAs(sent, rest, &map)) {
                return Echo{map};
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint8_t> mappableByte(std::span<const std::uint8_t> frame) {
    for (std::size_t at = 1; at < frame.size(); ++at) {
        if (std::any_of(std::begin(kKnownMaps), std::end(kKnownMaps),
                        [&](const ByteMap& map) { return map.from == frame[at]; })) {
            return frame[at];
        }
    }
    return std::nullopt;
}

std::string byteMapWords(const ByteMap& map) {
    return mapText("byte", map) + ": something on the path changes bytes " + kByteMapCauses;
}

std::string byteMapNotice(const ByteMap& map) {
    return mapText("Byte", map) + " - something on the path changes bytes";
}

}  // namespace wire
