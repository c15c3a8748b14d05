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

// The name a 15-byte name frame carries, in listing form: its 8 name bytes, ".", its 3
// extension bytes.
inline std::string nameInFrame(const std::vector<std::uint8_t>& frame) {
    return std::string(frame.begin() + 2, frame.begin() + 10) + "." +
           std::string(frame.begin() + 10, frame.begin() + 13);
}

}  // namespace testing_support
