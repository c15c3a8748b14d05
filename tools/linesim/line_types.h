#pragma once

#include <chrono>
#include <cstddef>

namespace linesim {

// Time on the simulated line: nanoseconds since the simulator started. The core never reads a
// clock; the I/O shell hands it the time of each wake-up.
using Time = std::chrono::nanoseconds;

enum class End { A, B };

// The two directions of the cable, named by the end they start from.
enum class Direction { AtoB, BtoA };

constexpr std::size_t index(Direction d) {
    return d == Direction::AtoB ? 0 : 1;
}
constexpr std::size_t index(End e) {
    return e == End::A ? 0 : 1;
}
constexpr Direction from(End e) {
    return e == End::A ? Direction::AtoB : Direction::BtoA;
}
constexpr Direction toward(End e) {
    return e == End::A ? Direction::BtoA : Direction::AtoB;
}

}  // namespace linesim
