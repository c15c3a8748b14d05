/*
 * Builds the input of the trace tests: whole wire frames, sound or spoiled in a chosen part, and
 * the text of a trace that holds them. A test lists its bursts as steps, and writtenTrace passes
 * them to the real WireTrace in a temporary directory and returns what the file contains. The
 * reader is thus tested against the writer's own format.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "trace/wire_trace.h"
#include "wire/wire_format.h"

namespace traceview_test {

// One burst: its time in microseconds, its direction as printed in the row, its bytes, and
// optionally one mark per byte.
struct Step {
    long long at;
    const char* direction;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> marks = {};
};

// A trace as the real writer writes it, its steps at least the burst gap apart.
inline std::string writtenTrace(const std::vector<Step>& steps,
                                const std::string& heading = "test trace: TX sent, RX received") {
    testing_support::TempDir dir;
    const auto path = (dir / "trace").string();
    {
        // The inner scope ends the writer's life before the file is read back, so anything it does
        // on destruction is already in the text.
        trace::WireTrace trace(path, heading);
        for (const Step& step : steps) {
            trace.record(trace::Micros{step.at}, step.direction, step.bytes, step.marks);
        }
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A block frame of number `number`, its data all `fill`; a fault spoils one part.
enum class Spoil { None, Complement, Check, Trailer };
inline std::vector<std::uint8_t> blockFrame(int number, std::uint8_t fill = 0x41,
                                            Spoil spoil = Spoil::None) {
    // Numbers wrap to one byte: 256 gives number 0 and complement 255, still a matching pair.
    std::vector<std::uint8_t> frame{wire::kSoh, static_cast<std::uint8_t>(number),
                                    static_cast<std::uint8_t>(255 - number)};
    frame.insert(frame.end(), wire::kBlockDataSize, fill);
    // Must run before the trailer is added, because the span reaches to the end of the frame and
    // should hold the data only.
    frame.push_back(wire::checkByte(std::span(frame).subspan(wire::kBlockDataAt)));
    frame.push_back(wire::kNak);
    // Spoiling comes last, so the check byte still belongs to the sound data and exactly one part
    // is wrong.
    if (spoil == Spoil::Complement) {
        frame[wire::kBlockComplementAt] ^= 1;
    } else if (spoil == Spoil::Check) {
        frame[wire::kBlockCheckAt] ^= 1;
    } else if (spoil == Spoil::Trailer) {
        frame[wire::kBlockTrailerAt] = 0;
    }
    return frame;
}

// The name is passed as it travels, eight bytes and three, padded with blanks and without a dot.
// Its length is not checked, so a shorter string would be read past its end.
inline std::vector<std::uint8_t> nameFrame(const char* elevenBytes, bool spoilCheck = false) {
    std::vector<std::uint8_t> frame(wire::kNameFrameSize, 0);
    frame[0] = wire::kStx;
    frame[1] = wire::kNameMark;
    for (std::size_t i = 0; i < wire::kNameBytesSize; ++i) {
        frame[wire::kNameBytesAt + i] = static_cast<std::uint8_t>(elevenBytes[i]);
    }
    // The cast wraps 255 + 1 to 0, so a spoiled check byte differs from the right one in every
    // case.
    frame[wire::kNameCheckAt] = static_cast<std::uint8_t>(
        wire::checkByte(std::span(frame).subspan(wire::kNameBytesAt, wire::kNameBytesSize)) +
        (spoilCheck ? 1 : 0));
    frame[wire::kNameEndAt] = wire::kEot;
    return frame;
}

inline const std::vector<std::uint8_t> kAck{wire::kAck};
inline const std::vector<std::uint8_t> kNak{wire::kNak};

}  // namespace traceview_test
