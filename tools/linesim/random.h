#pragma once

#include <cstdint>

#include "linesim/line_types.h"

namespace linesim {

// A small generator with the same sequence on every platform and library (the standard
// distributions are not specified bit for bit), so a seed replays a run exactly.
class Random {
  public:
    // Independent streams from one seed: each use of randomness gets its own stream, so that
    // turning one fault on does not change the decisions of another.
    Random(std::uint64_t seed, std::uint64_t stream);

    std::uint64_t next();
    // Uniform in [0, 1).
    double unit();
    // True with probability p: never for 0, always for 1.
    bool chance(double p) { return unit() < p; }
    // Uniform in [0, n).
    std::uint64_t below(std::uint64_t n);
    // The wait until the next event of a process with `perSecond` events a second on average;
    // Time::max() for a rate of 0.
    Time exponential(double perSecond);

  private:
    std::uint64_t state_[4];
};

}  // namespace linesim
