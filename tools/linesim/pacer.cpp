#include "linesim/pacer.h"
#include "wire/byte_time.h"

namespace linesim {

Pacer::Pacer(std::uint32_t bitsPerSecond, Time latency)
    : bitsPerSecond_(bitsPerSecond), latency_(latency) {}

void Pacer::setRate(std::uint32_t bitsPerSecond) {
    if (bitsPerSecond == bitsPerSecond_) {
        return;
    }
    bitsPerSecond_ = bitsPerSecond;
    // The next byte starts a new run where the last one ends.
    runStart_ = runEnd_;
    runBytes_ = 0;
}

Time Pacer::schedule(Time now) {
    if (bitsPerSecond_ == 0) {
        return now + latency_;
    }
    if (now >= runEnd_) {
        runStart_ = now;
        runBytes_ = 0;
    }
    if (runBytes_ == bitsPerSecond_) {
        // A run of bitsPerSecond bytes lasts exactly 10 s: start counting again from there, so
        // that the product below cannot overflow on a long run.
        runStart_ += std::chrono::seconds{serial::kBitsPerByte};
        runBytes_ = 0;
    }
    ++runBytes_;
    // Rounded up: a byte never arrives before its stop bit has ended.
    runEnd_ = runStart_ + wire::wireTime(runBytes_, bitsPerSecond_, wire::Rounding::Up);
    return runEnd_ + latency_;
}

}  // namespace linesim
