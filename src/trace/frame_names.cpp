/*
 * Describes a burst in words: scanFrames splits it, and each piece that has a name adds a phrase,
 * joined by "; ". Whole block and name frames have their fields compared with the values they
 * should hold, and withByteMap then adds a byte map if one is found. blockName and nameFrameName
 * read at fixed offsets, relying on scanFrames to give these kinds their full size.
 */
#include "trace/frame_names.h"

#include "trace/frame_scan.h"
#include "wire/byte_map.h"
#include "wire/wire_format.h"

namespace trace {

namespace {

// Only a wrong field shows its bytes, the one found and the one expected.
std::string rightOrNot(const char* what, std::uint8_t found, std::uint8_t expected) {
    if (found == expected) {
        return std::string(what) + " right";
    }
    return std::string(what) + " " + wire::hexByte(found) + " wrong, expected " +
           wire::hexByte(expected);
}

// What a known byte map of the path explains of a damaged frame (`arrived`: the frame and what
// came behind it in its burst), after the frame's own name.
std::string withByteMap(std::string name, std::span<const std::uint8_t> arrived) {
    if (const auto map = wire::byteMapGuess(arrived)) {
        name += "; " + wire::byteMapWords(*map);
    }
    return name;
}

std::string blockName(std::span<const std::uint8_t> frame) {
    const std::uint8_t number = frame[wire::kBlockNumberAt];
    // Taken over the data alone, so a damaged block number shows up in the complement and not in
    // the check.
    const std::uint8_t expectedCheck =
        wire::checkByte(frame.subspan(wire::kBlockDataAt, wire::kBlockDataSize));
    // Block 3 wants the complement FCh, as FFh - 03h = FCh. The number printed is the one that
    // arrived, even when its complement disagrees.
    std::string name = "block " + std::to_string(number) + ": " +
                       rightOrNot("complement", frame[wire::kBlockComplementAt],
                                  static_cast<std::uint8_t>(0xFF - number)) +
                       ", " + rightOrNot("check", frame[wire::kBlockCheckAt], expectedCheck) +
                       ", " + rightOrNot("trailer", frame[wire::kBlockTrailerAt], wire::kNak);
    return name;
}

// The name is shown as it arrived, so with a wrong check it may itself be damaged.
std::string nameFrameName(std::span<const std::uint8_t> frame) {
    const auto name = frame.subspan(wire::kNameBytesAt, wire::kNameBytesSize);
    return "name frame " + listingName(name) + ": " +
           rightOrNot("check", frame[wire::kNameCheckAt], wire::checkByte(name)) + ", " +
           rightOrNot("end", frame[wire::kNameEndAt], wire::kEot);
}

}  // namespace

std::string frameNames(std::span<const std::uint8_t> burst) {
    std::string text;
    auto add = [&text](const std::string& name) { text += (text.empty() ? "" : "; ") + name; };
    for (const ScannedFrame& frame : scanFrames(burst)) {
        const auto bytes = burst.subspan(frame.at, frame.size);
        switch (frame.kind) {
            case FrameKind::Block:
                // The name is made from this frame's bytes, but the map is sought in everything
                // from the frame to the end of the burst.
                add(withByteMap(blockName(bytes), burst.subspan(frame.at)));
                break;
            case FrameKind::BlockCutShort:
                // Its fields are not judged, because the offsets of the check and trailer may lie
                // past the end of the burst.
                add("block frame cut short: " + std::to_string(frame.size) + " of " +
                    std::to_string(wire::kBlockFrameSize) + " bytes");
                break;
            case FrameKind::Name:
                add(withByteMap(nameFrameName(bytes), burst.subspan(frame.at)));
                break;
            case FrameKind::EndOfBatch:
                add("end of batch");
                break;
            case FrameKind::Eot:
                add("EOT");
                break;
            case FrameKind::Ack:
                add("ACK");
                break;
            case FrameKind::Nak:
                add("NAK");
                break;
            case FrameKind::Can:
                add("CAN");
                break;
            case FrameKind::Stray:
                break;  // makes no frame: the hex shows it
        }
    }
    return text;
}

}  // namespace trace
