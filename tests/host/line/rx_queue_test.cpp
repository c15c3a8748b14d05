/*
 * Checks the queue that holds received bytes together with their error bits: order, removal from
 * the front and refilling after it ran empty. A long run that never empties it then checks that
 * removal leaves the remaining bytes intact.
 */
#include "host/line/rx_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using host::RxByte;
using host::RxQueue;

std::vector<std::uint8_t> valuesOf(const RxQueue& queue) {
    std::vector<std::uint8_t> values;
    for (const auto& byte : queue) {
        values.push_back(byte.value);
    }
    return values;
}

TEST(RxQueue, BytesLeaveInTheOrderTheyCameWithTheirErrors) {
    RxQueue queue;
    // Only the second byte carries error bits; they must stay with it once the byte before it has
    // left.
    const std::vector<RxByte> chunk{{0x01}, {0x02, 0x04}, {0x03}};
    queue.append(chunk.begin(), chunk.end());
    queue.push_back({0x04});
    ASSERT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue.front(), (RxByte{0x01}));
    queue.pop_front();
    EXPECT_EQ(queue[0], (RxByte{0x02, 0x04}));
    queue.dropFront(2);
    EXPECT_EQ(valuesOf(queue), (std::vector<std::uint8_t>{0x04}));
    queue.dropFront(1);
    EXPECT_TRUE(queue.empty());
    queue.push_back({0x05, 0x08});
    const std::vector<std::uint8_t> plain{0x06, 0x07};
    queue.appendPlain(plain);
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[0], (RxByte{0x05, 0x08}));
    EXPECT_EQ(queue[1], (RxByte{0x06}));
    EXPECT_EQ(queue[2], (RxByte{0x07}));
}

// A queue read more slowly than it fills, never empty, gives back what was taken without
// losing or reordering what is still held.
TEST(RxQueue, ANeverEmptiedQueueKeepsWhatItHoldsAsItGivesBackWhatWasTaken) {
    RxQueue queue;
    // Both counters wrap at 256 in step, so they can be compared over all 10000 bytes. After 5000
    // removals the front holds 5000 mod 256 = 136.
    std::uint8_t next = 0;
    std::uint8_t expected = 0;
    for (int round = 0; round < 5000; ++round) {
        queue.push_back({next++});
        queue.push_back({next++});
        EXPECT_EQ(queue.front().value, expected);
        queue.pop_front();
        ++expected;
    }
    ASSERT_EQ(queue.size(), 5000u);
    for (const auto& byte : queue) {
        ASSERT_EQ(byte.value, expected++);
    }
}

}  // namespace
