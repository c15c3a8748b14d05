#include "host/line/parity_marks.h"

#include <algorithm>

#include "serial/io_port.h"

namespace host {

void MarkDecoder::decode(std::span<const std::uint8_t> raw, std::uint8_t errorBits, RxQueue& into) {
    for (auto at = raw.begin(); at != raw.end(); ++at) {
        const std::uint8_t byte = *at;
        switch (state_) {
            case State::Plain:
                if (byte == 0xFF) {
                    state_ = State::AfterFf;
                } else {
                    // Marks are rare: the bytes up to the next FFh go in one step.
                    const auto ff = std::find(at, raw.end(), std::uint8_t{0xFF});
                    into.appendPlain(std::span(at, ff));
                    at = ff - 1;
                }
                break;
            case State::AfterFf:
                if (byte == 0x00) {
                    state_ = State::AfterFfZero;
                } else {
                    // FFh FFh; anything else after FFh is not a mark, so keep both bytes.
                    if (byte != 0xFF) {
                        into.push_back({0xFF});
                    }
                    into.push_back({byte});
                    state_ = State::Plain;
                }
                break;
            case State::AfterFfZero: {
                const auto errors =
                    byte == 0x00 ? std::uint8_t(errorBits | serial::kLsrBreak) : errorBits;
                into.push_back({byte, errors});
                state_ = State::Plain;
                break;
            }
        }
    }
}

}  // namespace host
