#include "host/line/parity_marks.h"

#include "serial/io_port.h"

namespace host {

void MarkDecoder::decode(std::span<const std::uint8_t> raw, std::uint8_t errorBits, RxQueue& into) {
    for (const std::uint8_t byte : raw) {
        switch (state_) {
            case State::Plain:
                if (byte == 0xFF) {
                    state_ = State::AfterFf;
                } else {
                    into.push_back({byte});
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
