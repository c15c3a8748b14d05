/*
 * Checks the conversions of a line's rate and format between UART registers, LineFormat and
 * termios. Registers are decoded and encoded again, and formats go into termios settings and back,
 * so each pair of functions must agree. Rates that have no exact divisor or termios speed must
 * land on the nearest one within range.
 */
#include "host/line/line_format.h"

#include <gtest/gtest.h>

#include "host/line/termios_format.h"
#include "posix/termios_speeds.h"
#include "support/case_name.h"

namespace {

using host::LineFormat;
using host::Parity;

// For 0x1A with divisor 96, the low two bits 10 mean 7 data bits, bit 2 clear means one stop bit,
// bits 3 to 5 are 011 for even parity, and 115200 / 96 = 1200. The last field of the format is
// true for the longer stop.
struct RegisterCase {
    std::uint8_t lcr;
    std::uint16_t divisor;
    LineFormat format;
};

class RegistersToFormat : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(RegistersToFormat, DecodesAndEncodesTheLcr) {
    const auto& c = GetParam();
    EXPECT_EQ(host::formatOfRegisters(c.lcr, c.divisor), c.format);
    // DLAB and break are not part of the format.
    EXPECT_EQ(host::lcrOf(c.format), c.lcr & 0x3F);
}

// Divisor 0 must give a rate of 1 and not a division by zero.
INSTANTIATE_TEST_SUITE_P(Lcr, RegistersToFormat,
                         ::testing::Values(RegisterCase{0x03, 12, {9600, 8, Parity::None, false}},
                                           RegisterCase{0x83, 1047, {110, 8, Parity::None, false}},
                                           RegisterCase{0x02, 2304, {50, 7, Parity::None, false}},
                                           RegisterCase{0x1A, 96, {1200, 7, Parity::Even, false}},
                                           RegisterCase{0x0F, 1, {115200, 8, Parity::Odd, true}},
                                           RegisterCase{0x28, 3, {38400, 5, Parity::Mark, false}},
                                           RegisterCase{0x39, 6, {19200, 6, Parity::Space, false}},
                                           RegisterCase{0x03, 0, {1, 8, Parity::None, false}}),
                         [](const ::testing::TestParamInfo<RegisterCase>& instance) {
                             // Test names may hold only letters, digits and underscores. The
                             // divisor is part of the name because LCR 0x03 occurs twice, and
                             // names must differ.
                             char name[32];
                             std::snprintf(name, sizeof name, "Lcr%02XDivisor%u",
                                           unsigned{instance.param.lcr},
                                           unsigned{instance.param.divisor});
                             return std::string(name);
                         });

TEST(DivisorForRate, RoundsToTheNearestAndStaysInRange) {
    EXPECT_EQ(host::divisorForRate(9600), 12);
    // 115200 / 110 is 1047.27, so 1047.
    EXPECT_EQ(host::divisorForRate(110), 1047);
    EXPECT_EQ(host::divisorForRate(38400), 3);
    EXPECT_EQ(host::divisorForRate(230400), 1);
    // 115200 does not fit in the 16-bit divisor, so the largest one is used.
    EXPECT_EQ(host::divisorForRate(1), 65535);
}

struct SpeedCase {
    unsigned rate;
    speed_t speed;
};

class NearestSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(NearestSpeed, PicksTheClosestTermiosSpeed) {
    EXPECT_EQ(posix::nearestSpeed(GetParam().rate), GetParam().speed);
}

// Closest is by difference, not by ratio: 7000 is 2200 above 4800 and 2600 below 9600, so it takes
// B4800. A rate of 1 gets B50 and not B0, which would mean hanging up.
INSTANTIATE_TEST_SUITE_P(Rates, NearestSpeed,
                         ::testing::Values(SpeedCase{50, B50}, SpeedCase{110, B110},
                                           SpeedCase{9600, B9600}, SpeedCase{7000, B4800},
                                           SpeedCase{8000, B9600}, SpeedCase{1, B50},
                                           SpeedCase{115200, B115200},
                                           SpeedCase{5'000'000, B4000000}),
                         [](const ::testing::TestParamInfo<SpeedCase>& instance) {
                             return "Rate" + std::to_string(instance.param.rate);
                         });

TEST(RawTermios, GivesAnEightBitRawLineWithoutFlowControl) {
    termios cooked{};
    // The flags set here are those a raw line must lose, so that a conversion that merely added
    // its own would fail. Only HUPCL is to survive.
    cooked.c_iflag = ICRNL | IXON | IXOFF | BRKINT | ISTRIP;
    cooked.c_oflag = OPOST | ONLCR;
    cooked.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_cflag = CS7 | PARENB | CRTSCTS | HUPCL;
    const termios raw = host::rawTermios(cooked, {2400, 8, Parity::None, false}, true);

    EXPECT_EQ(cfgetospeed(&raw), B2400);
    EXPECT_EQ(cfgetispeed(&raw), B2400);
    EXPECT_EQ(raw.c_cflag & CSIZE, CS8);
    EXPECT_EQ(raw.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(raw.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_NE(raw.c_cflag & HUPCL, 0u) << "hang-up on close is the owner's choice";
    // Compared whole, not through a mask, so no input flag of the cooked settings can remain;
    // ISTRIP, for one, would cut off the eighth bit.
    EXPECT_EQ(raw.c_iflag, tcflag_t{INPCK | PARMRK});
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_cc[VTIME], 0);

    const termios unmarked = host::rawTermios(cooked, {2400, 8, Parity::None, false}, false);
    EXPECT_EQ(unmarked.c_iflag, 0u);
}

TEST(FormatOfTermios, ReadsRateAndFormatBack) {
    termios settings{};
    for (const LineFormat& format :
         {LineFormat{1200, 7, Parity::Even, true}, LineFormat{9600, 8, Parity::None, false},
          LineFormat{300, 5, Parity::Mark, false}, LineFormat{110, 6, Parity::Space, true},
          LineFormat{57600, 8, Parity::Odd, false}}) {
        // Each round starts from the settings of the last, so leftovers show: the parity and
        // second stop bit of the first format must be gone in the second.
        settings = host::rawTermios(settings, format, true);
        EXPECT_EQ(host::formatOf(settings), format);
    }
}

}  // namespace
