/*
 * Turns a flat run of bytes into the partner's steps, and steps back into plain bytes. Any input
 * parses, so there is no error path.
 */
#include "harness/line_script.h"

namespace fuzzing {

namespace {

constexpr std::uint8_t kLiteral = 0x00;
constexpr std::uint8_t kSilence = 0x01;
constexpr std::uint8_t kStall = 0x02;
constexpr std::uint8_t kJoin = 0x03;
constexpr std::uint8_t kStatusBits = 0x1E;

}  // namespace

std::vector<LineEvent> parseLineScript(std::span<const std::uint8_t> bytes) {
    std::vector<LineEvent> events;
    std::uint8_t pendingStatus = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t value = bytes[i];
        // An escape as the very last byte has no code after it and counts as a plain FEh.
        if (value == kLineEscape && i + 1 < bytes.size()) {
            const std::uint8_t code = bytes[++i];
            if (code == kSilence) {
                events.push_back({LineEvent::Kind::Silence, 0, 0});
                continue;
            }
            if (code == kStall) {
                events.push_back({LineEvent::Kind::TransmitterStall, 0, 0});
                continue;
            }
            if (code == kJoin) {
                events.push_back({LineEvent::Kind::Join, 0, 0});
                continue;
            }
            // Code 00h falls through with `value` still FEh, which makes it the literal byte.
            // Other codes gather status bits: FEh 06h, FEh 08h, 41h gives the byte 41h with 0Eh.
            // Bits with no byte after them are dropped.
            if (code != kLiteral) {
                pendingStatus = static_cast<std::uint8_t>(pendingStatus | (code & kStatusBits));
                continue;
            }
        }
        events.push_back({LineEvent::Kind::Byte, value, pendingStatus});
        pendingStatus = 0;
    }
    return events;
}

std::vector<std::uint8_t> bytesOf(const std::vector<LineEvent>& events) {
    std::vector<std::uint8_t> bytes;
    for (const LineEvent& event : events) {
        if (event.kind == LineEvent::Kind::Byte) {
            bytes.push_back(event.value);
        }
    }
    return bytes;
}

}  // namespace fuzzing
