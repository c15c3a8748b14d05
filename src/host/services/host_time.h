#pragma once

#include <chrono>
#include <functional>

namespace host {

// Where the host reads the time: the monotonic clock, or a test's. What blocks (poll, a sleep)
// is real either way; the deadlines it blocks until are reckoned from this.
using Now = std::function<std::chrono::steady_clock::time_point()>;

inline Now monotonicNow() {
    return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace host
