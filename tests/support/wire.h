#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The wire format as the tests read it, written from the protocol's description and not from
// the program's own code, so that a fault there cannot hide in both.

// The additive check byte: the sum of the bytes, modulo 256.
template <typename Range>
std::uint8_t additiveCheck(const Range& bytes) {
    unsigned total = 0;
    for (const auto byte : bytes) {
        total += static_cast<std::uint8_t>(byte);
    }
    return static_cast<std::uint8_t>(total);
}

// Whether the bytes read from the start of a frame or signal make it whole: a block frame (SOH)
// is 133 bytes, a name frame (STX "$") 15, the end-of-batch frame (STX "%") 3, a signal one.
inline bool frameComplete(const std::vector<std::uint8_t>& bytes) {
    switch (bytes.front()) {
        case 0x01:
            return bytes.size() == 133;
        case 0x02:
            return bytes.size() >= 2 && bytes.size() == (bytes[1] == 0x24 ? 15U : 3U);
        default:
            return true;
    }
}

// The name a 15-byte name frame carries, in listing form: its 8 name bytes, ".", its 3
// extension bytes.
inline std::string nameInFrame(const std::vector<std::uint8_t>& frame) {
    return std::string(frame.begin() + 2, frame.begin() + 10) + "." +
           std::string(frame.begin() + 10, frame.begin() + 13);
}

}  // namespace testing_support
