#pragma once

#include <array>
#include <string>
#include <string_view>

#include "wire/line_speeds.h"

namespace settings {

// How many line speeds the table holds: the indexes are 1 to this.
inline constexpr int kLineSpeedCount = static_cast<int>(wire::kLineSpeeds.size());

// One line-speed setting per machine 1..4 (index 0..3), each a line-speed index 1..10;
// a hand-edited settings file may give a fraction, which is kept as read.
using LineSpeeds = std::array<float, 4>;

inline constexpr LineSpeeds kDefaultSpeeds{10, 10, 10, 10};

// The index a setting stands for: the nearest whole number, a half rounding up.
int roundIndex(float setting);
// "  50" .. "9600" for index 1..10.
std::string_view rateText(int index);
int bitsPerSecond(int index);
// The speeds in bit/s, lowest first, between blanks: "50 75 ... 9600".
std::string speedList();

}  // namespace settings
