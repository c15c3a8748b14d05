/*
 * Walks a burst from its first byte and puts what it recognises into words, joined by semicolons.
 * At each position the multi-byte frames are tried before the single control characters, and a
 * match moves the position past the whole frame, so bytes inside it are not named again. Check
 * bytes, complements and trailers affect only the wording, not how far the walk moves. Nothing is
 * kept between calls.
 */
#include "trace/frame_names.h"

#include <cstdio>
#include <vector>

#include "trace/wire_format.h"

namespace trace {

namespace {

std::string hexByte(std::uint8_t byte) {
    // Room for two hex digits, the h and the terminating zero: 10 gives 0Ah.
    char text[4];
    std::snprintf(text, sizeof text, "%02Xh", byte);
    return text;
}

// A check byte of 10h where 12h was expected reads "check 10h wrong, expected 12h".
std::string rightOrNot(const char* what, std::uint8_t found, std::uint8_t expected) {
    if (found == expected) {
        return std::string(what) + " right";
    }
    return std::string(what) + " " + hexByte(found) + " wrong, expected " + hexByte(expected);
}

std::string blockName(std::span<const std::uint8_t> frame) {
    // The caller must pass a full block frame, as the fields are read at fixed offsets without a
    // length check. Block 5 should carry FAh as its complement, and the check byte covers the 128
    // data bytes alone.
    const std::uint8_t number = frame[wire::kBlockNumberAt];
    const std::uint8_t expectedCheck =
        wire::checkByte(frame.subspan(wire::kBlockDataAt, wire::kBlockDataSize));
    return "block " + std::to_string(number) + ": " +
           rightOrNot("complement", frame[wire::kBlockComplementAt],
                      static_cast<std::uint8_t>(0xFF - number)) +
           ", " + rightOrNot("check", frame[wire::kBlockCheckAt], expectedCheck) + ", " +
           rightOrNot("trailer", frame[wire::kBlockTrailerAt], wire::kNak);
}

// The 8 + 3 name bytes as the listing shows them: "ONE.DAT" for "ONE     DAT".
std::string nameOf(std::span<const std::uint8_t> bytes) {
    std::string base(bytes.begin(), bytes.begin() + 8);
    std::string extension(bytes.begin() + 8, bytes.end());
    // For a field of spaces only, the search gives npos, and adding 1 wraps it to 0, so the whole
    // string is erased. An empty extension then also drops the dot.
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    std::string name = extension.empty() ? base : base + "." + extension;
    for (char& c : name) {
        // Control bytes and those from 7Fh up show as question marks, which keeps a garbled name
        // from putting control characters into the text.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            c = '?';
        }
    }
    return name;
}

std::string nameFrameName(std::span<const std::uint8_t> frame) {
    const auto name = frame.subspan(wire::kNameBytesAt, wire::kNameBytesSize);
    return "name frame " + nameOf(name) + ": " +
           rightOrNot("check", frame[wire::kNameCheckAt], wire::checkByte(name)) + ", " +
           rightOrNot("end", frame[wire::kNameEndAt], wire::kEot);
}

const char* singleName(std::uint8_t byte) {
    switch (byte) {
        case wire::kAck:
            return "ACK";
        case wire::kNak:
            return "NAK";
        case wire::kCan:
            return "CAN";
        case wire::kEot:
            return "EOT";
        default:
            // The null result tells the walk that this byte has no name and is to be stepped over.
            return nullptr;
    }
}

}  // namespace

std::string frameNames(std::span<const std::uint8_t> burst) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < burst.size()) {
        const auto rest = burst.subspan(at);
        if (rest[0] == wire::kSoh) {
            if (rest.size() < wire::kBlockFrameSize) {
                names.push_back("block frame cut short: " + std::to_string(rest.size()) + " of " +
                                std::to_string(wire::kBlockFrameSize) + " bytes");
                // The walk stops because the remaining bytes belong to the unfinished block;
                // carrying on could name a data byte of 06h as an ACK.
                break;
            }
            names.push_back(blockName(rest.first(wire::kBlockFrameSize)));
            at += wire::kBlockFrameSize;
        } else if (rest[0] == wire::kStx && rest.size() >= wire::kNameFrameSize &&
                   rest[1] == wire::kNameMark) {
            // Unlike a block, a name frame cut short gets no entry of its own: it fails the size
            // test, its STX is stepped over and the bytes after it are tried in turn.
            names.push_back(nameFrameName(rest.first(wire::kNameFrameSize)));
            at += wire::kNameFrameSize;
        } else if (rest[0] == wire::kStx && rest.size() >= wire::kEndBatchFrameSize &&
                   rest[1] == wire::kEndBatchMark && rest[2] == wire::kEot) {
            // The closing EOT is part of this match, so it is not named a second time.
            names.emplace_back("end of batch");
            at += wire::kEndBatchFrameSize;
        } else if (const char* single = singleName(rest[0])) {
            names.emplace_back(single);
            ++at;
        } else {
            ++at;  // makes no frame: the hex shows it
        }
    }
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : "; ") + name;
    }
    return text;
}

}  // namespace trace
