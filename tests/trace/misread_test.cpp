#include "trace/misread.h"

#include <gtest/gtest.h>

#include <vector>

namespace trace {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Misread, EqualRatesOrAnUnknownRatePassTheByte) {
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(misread(b, 9600, 9600), Bytes{b});
        EXPECT_EQ(misread(b, 0, 2400), Bytes{b});
        EXPECT_EQ(misread(b, 2400, 0), Bytes{b});
    }
}

struct MisreadCase {
    std::uint8_t sent;
    std::uint32_t sendRate;
    std::uint32_t receiveRate;
    Bytes read;
};

// Worked from the bit times. A receiver at half the rate takes its start sample in the
// sender's bit 1 (data bit 0) and its data samples in bits 3, 5, 7, 9, then past the frame (ones);
// one at twice the rate sees each sent bit twice, and may find a second start bit inside the
// frame after its own stop sample.
TEST(Misread, WhatAReceiverAtAnotherRateMakesOfACharacter) {
    const std::vector<MisreadCase> cases = {
        {0x00, 9600, 4800, {0xF8}},  // zeros in bits 1, 3, 5, 7; the stop bit and idle after
        {0xAA, 9600, 4800, {0xF8}},  // data bits 0, 2, 4, 6 are the zeros of 0xAA
        {0xFF, 9600, 4800, {}},      // the start bit is over before the start sample: no byte
        {0x55, 9600, 4800, {}},      // every falling edge is followed by a one at its sample
        {0x41, 9600, 2400, {0xFE}},
        {0x00, 4800, 9600, {0x00}},        // the start and data bits 0..3 seen twice each: zeros
        {0xF0, 4800, 9600, {0x00}},        // and no edge left in the ones that follow
        {0x0F, 4800, 9600, {0xFE, 0x80}},  // the edge from data bit 3 to 4 starts a second one
        {0x41, 2400, 9600, {0x78, 0xF8}},
    };
    for (const MisreadCase& c : cases) {
        EXPECT_EQ(misread(c.sent, c.sendRate, c.receiveRate), c.read)
            << int(c.sent) << " at " << c.sendRate << " read at " << c.receiveRate;
    }
}

TEST(Misread, RatesFarApartGarbleMostBytes) {
    int garbled = 0;
    for (int byte = 0; byte < 256; ++byte) {
        garbled += misread(static_cast<std::uint8_t>(byte), 2400, 9600) !=
                   Bytes{static_cast<std::uint8_t>(byte)};
    }
    EXPECT_GT(garbled, 250);
}

}  // namespace
}  // namespace trace
