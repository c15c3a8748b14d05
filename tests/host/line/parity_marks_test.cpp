/*
 * Checks the decoding of a byte stream in which the terminal driver marks errors, as PARMRK does.
 * The decoder turns each read into queued bytes with line status bits, and keeps an unfinished
 * mark until the next read.
 */
#include "host/line/parity_marks.h"

#include <gtest/gtest.h>

#include <vector>

#include "serial/io_port.h"
#include "support/case_name.h"

namespace {

using host::RxByte;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kMarked = serial::kLsrFraming;
// A break carries the framing bit as well as its own.
constexpr std::uint8_t kBreak = serial::kLsrFraming | serial::kLsrBreak;

struct MarkCase {
    const char* name;
    std::vector<Bytes> reads;
    std::vector<RxByte> expected;
};

class Marks : public ::testing::TestWithParam<MarkCase> {};

// One decoder serves all reads of a case, since a mark may be cut anywhere between them.
TEST_P(Marks, DecodeToBytesAndErrors) {
    host::MarkDecoder decoder;
    host::RxQueue out;
    for (const auto& read : GetParam().reads) {
        decoder.decode(read, kMarked, out);
    }
    EXPECT_EQ(std::vector<RxByte>(out.begin(), out.end()), GetParam().expected);
}

// 0xFF 0xFF stands for one real 0xFF, 0xFF 0x00 x for x with an error, and 0xFF 0x00 0x00 for a
// break. In splitMark the 0xFF, 0x00 and 0x18 come in three reads and still make one marked 0x18.
// An 0xFF followed by something else, such as 0x41, loses neither byte.
INSTANTIATE_TEST_SUITE_P(
    Parmrk, Marks,
    ::testing::Values(MarkCase{"plain", {{0x01, 0x15, 0x04}}, {{0x01}, {0x15}, {0x04}}},
                      MarkCase{"realFf", {{0x41, 0xFF, 0xFF, 0x42}}, {{0x41}, {0xFF}, {0x42}}},
                      MarkCase{"markedByte", {{0xFF, 0x00, 0x41, 0x42}}, {{0x41, kMarked}, {0x42}}},
                      MarkCase{"markedFf", {{0xFF, 0x00, 0xFF}}, {{0xFF, kMarked}}},
                      MarkCase{"break", {{0x06, 0xFF, 0x00, 0x00}}, {{0x06}, {0x00, kBreak}}},
                      MarkCase{"splitMark",
                               {{0x01, 0xFF}, {0x00}, {0x18, 0x02}},
                               {{0x01}, {0x18, kMarked}, {0x02}}},
                      MarkCase{"splitFf", {{0xFF}, {0xFF, 0x00}}, {{0xFF}, {0x00}}},
                      MarkCase{"ffThenOther", {{0xFF, 0x41}}, {{0xFF}, {0x41}}}),
    testing_support::CaseName{});

TEST(Marks, ErrorBitsAreTheCallers) {
    host::MarkDecoder decoder;
    host::RxQueue out;
    decoder.decode(Bytes{0xFF, 0x00, 0x41}, serial::kLsrParity, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (RxByte{0x41, serial::kLsrParity}));
}

}  // namespace
