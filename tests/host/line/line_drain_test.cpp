#include "host/line/line_drain.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using host::LineDrain;

const LineDrain::TimePoint kT0 = LineDrain::TimePoint{} + 1h;

// Bytes written back to back go out one after the other at their rate; a change of rate
// waits for the last of them and the partner's allowance.
TEST(LineDrain, WaitsForTheLastByteAtItsRateAndThePartner) {
    LineDrain nothing;
    EXPECT_LT(nothing.goneAt(), kT0) << "nothing sent: no wait";

    LineDrain drain;
    drain.sent(1, 300, kT0);  // 33.3 ms
    EXPECT_EQ(drain.goneAt(), kT0 + 33'333'333ns + LineDrain::kPartnerAllowance);
    drain.sent(2, 2400, kT0 + 1ms);  // after the first: 8.3 ms more
    EXPECT_EQ(drain.goneAt(), kT0 + 33'333'333ns + 8'333'333ns + LineDrain::kPartnerAllowance);

    LineDrain later;
    later.sent(1, 9600, kT0);
    later.sent(1, 9600, kT0 + 1s);  // the line was idle in between
    EXPECT_EQ(later.goneAt(), kT0 + 1s + 1'041'666ns + LineDrain::kPartnerAllowance);

    LineDrain unpaced;
    unpaced.sent(100, 0, kT0);
    EXPECT_EQ(unpaced.goneAt(), kT0 + LineDrain::kPartnerAllowance);
}

}  // namespace
