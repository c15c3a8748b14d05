#include "trace/misread.h"

namespace trace {

namespace {

constexpr int kFrameBits = 10;  // start, 8 data, stop

// The line level of the sent character in the sender's bit k (mark = 1 outside the frame).
int level(std::uint8_t byte, long k) {
    if (k == 0) {
        return 0;
    }
    if (k >= 1 && k <= 8) {
        return (byte >> (k - 1)) & 1;
    }
    return 1;
}

// The sender's bit under time t, in units of one receive bit time.
long senderBit(double t, double ratio) {
    return t < 0 ? -1 : static_cast<long>(t * ratio);
}

}  // namespace

std::vector<std::uint8_t> misread(std::uint8_t byte, std::uint32_t sendRate,
                                  std::uint32_t receiveRate) {
    if (sendRate == receiveRate || sendRate == 0 || receiveRate == 0) {
        return {byte};
    }
    // Times are counted in receive bit times; the sender's bit k starts at k / ratio.
    const double ratio = static_cast<double>(sendRate) / receiveRate;
    std::vector<std::uint8_t> bytes;
    double hunt = 0;  // the receiver looks for a falling edge from here on
    for (long k = 0; k < kFrameBits; ++k) {
        const double edge = static_cast<double>(k) / ratio;
        const bool falling = level(byte, k - 1) == 1 && level(byte, k) == 0;
        if (!falling || edge < hunt) {
            continue;
        }
        const auto sample = [&](int bit) {
            return level(byte, senderBit(edge + bit + 0.5, ratio));
        };
        if (sample(0) != 0) {
            hunt = edge + 0.5;  // too short for a start bit
            continue;
        }
        std::uint8_t value = 0;
        for (int bit = 1; bit <= 8; ++bit) {
            value = static_cast<std::uint8_t>(value | (sample(bit) << (bit - 1)));
        }
        bytes.push_back(value);
        hunt = edge + kFrameBits - 0.5;
        k = static_cast<long>(hunt * ratio) - 1;  // the loop's ++k comes to the stop sample
    }
    return bytes;
}

}  // namespace trace
