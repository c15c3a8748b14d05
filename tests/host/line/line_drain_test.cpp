#include "host/line/line_drain.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using host::LineDrain;

const LineDrain::TimePoint kT0 = LineDrain::TimePoint{} + 1h;

// A change of rate waits for the last write's bytes at their rate and the partner's
// allowance; what was written before is not waited for again.
TEST(LineDrain, WaitsForTheLastByteAtItsRateAndThePartner) {
    LineDrain nothing;
    EXPECT_LT(nothing.goneAt(), kT0) << "nothing sent: no wait";

    LineDrain drain;
    drain.sent(1, 300, kT0);  // 33.3 ms
    EXPECT_EQ(drain.goneAt(), kT0 + 33'333'333ns + LineDrain::kPartnerAllowance);
    drain.sent(2, 2400, kT0 + 1ms);  // 8.3 ms
    EXPECT_EQ(drain.goneAt(), kT0 + 1ms + 8'333'333ns + LineDrain::kPartnerAllowance);

    // A 4 MB file at a nominal 9600 bit/s that an unpaced partner took at once: the end waits
    // for the last frame only, not for more than an hour.
    LineDrain fast;
    for (int frame = 0; frame < 32767; ++frame) {
        fast.sent(133, 9600, kT0 + std::chrono::microseconds(300 * frame));
    }
    fast.sent(1, 9600, kT0 + 10s);
    EXPECT_EQ(fast.goneAt(), kT0 + 10s + 1'041'666ns + LineDrain::kPartnerAllowance);

    // A frame at 50 bit/s would take 26 s: no more than a second is waited for.
    LineDrain slow;
    slow.sent(133, 50, kT0);
    EXPECT_EQ(slow.goneAt(), kT0 + LineDrain::kLongestWait + LineDrain::kPartnerAllowance);

    LineDrain unpaced;
    unpaced.sent(100, 0, kT0);
    EXPECT_EQ(unpaced.goneAt(), kT0 + LineDrain::kPartnerAllowance);
}

}  // namespace
