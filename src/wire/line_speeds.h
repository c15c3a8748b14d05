#pragma once

#include <array>
#include <cstdint>

namespace wire {

// The ten line speeds a machine may be set to, in bit/s, slowest first: a line-speed setting
// 1 to 10 counts along them.
inline constexpr std::array<std::uint32_t, 10> kLineSpeeds{50,  75,   110,  150,  300,
                                                           600, 1200, 2400, 4800, 9600};

}  // namespace wire
