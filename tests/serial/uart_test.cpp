/*
 * Runs the serial line routines against a port held in memory and compares the writes it logged,
 * in order, and the register values left behind. Much of this turns on bit 7 of the line control
 * register (DLAB): while it is set, the data and interrupt-enable addresses reach the two divisor
 * bytes instead, so the order of writes matters as much as their values. A subclass that counts
 * reads serves the tests of the polling routines.
 */
#include "serial/uart.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "support/case_name.h"
#include "support/memory_port.h"

namespace {

using serial::kData;
using serial::kIer;
using serial::kLcr;
using serial::kMcr;
using testing_support::MemoryPort;
using Writes = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

// The divisor is 115200 / bitsPerSecond as a whole number: 9600 gives 12, and 110 gives 1047 from
// 1047.27.
struct DivisorCase {
    int bitsPerSecond;
    std::uint16_t divisor;
};

class DivisorTable : public ::testing::TestWithParam<DivisorCase> {};

TEST_P(DivisorTable, LineSetupWritesTheRegistersInOrder) {
    const auto [bitsPerSecond, divisor] = GetParam();
    EXPECT_EQ(serial::divisorOf(bitsPerSecond), divisor);

    MemoryPort port;
    // These start values differ from what line setup must leave, so a register it skipped would
    // show up below.
    port.lcr = 0x1B;
    port.mcr = 0x08;
    port.ier = 0x0F;
    serial::lineSetup(port, bitsPerSecond);

    const auto low = static_cast<std::uint8_t>(divisor & 0xFF);
    const auto high = static_cast<std::uint8_t>(divisor >> 8);
    // 0x83 sets DLAB so that the next two writes load the divisor, and 0x03 clears it again. Only
    // then can 0x00 reach the interrupt-enable register; with DLAB still set it would overwrite
    // the high divisor byte.
    EXPECT_EQ(
        port.writes,
        (Writes{
            {kLcr, 0x83}, {kData, low}, {kIer, high}, {kLcr, 0x03}, {kIer, 0x00}, {kMcr, 0x03}}));
    EXPECT_EQ(port.divisorLow, low);
    EXPECT_EQ(port.divisorHigh, high);
    EXPECT_EQ(port.ier, 0x00);
    EXPECT_TRUE(port.sent.empty()) << "the divisor must not go out as data";
}

INSTANTIATE_TEST_SUITE_P(EveryLineSpeed, DivisorTable,
                         ::testing::Values(DivisorCase{50, 2304}, DivisorCase{75, 1536},
                                           DivisorCase{110, 1047}, DivisorCase{150, 768},
                                           DivisorCase{300, 384}, DivisorCase{600, 192},
                                           DivisorCase{1200, 96}, DivisorCase{2400, 48},
                                           DivisorCase{4800, 24}, DivisorCase{9600, 12}),
                         [](const ::testing::TestParamInfo<DivisorCase>& instance) {
                             return "Bps" + std::to_string(instance.param.bitsPerSecond);
                         });

TEST(LineSetup, TwoMachinesInARowProgramTwoRates) {
    MemoryPort port;
    serial::lineSetup(port, 9600);
    serial::lineSetup(port, 300);
    // 300 needs divisor 384, or 0x0180, so both bytes left by 9600 (0x000C) must be replaced.
    EXPECT_EQ(port.divisorLow, 0x80);
    EXPECT_EQ(port.divisorHigh, 0x01);
}

struct SnapshotFixture : ::testing::Test {
    MemoryPort port;
    void SetUp() override {
        port.lcr = 0x1A;
        port.divisorLow = 0x60;
        port.divisorHigh = 0x00;
        port.mcr = 0x0B;
        port.ier = 0x05;
    }
};

TEST_F(SnapshotFixture, ReadsDivisorThroughDlabAndLeavesDlabClear) {
    const auto snapshot = serial::takeSnapshot(port);
    EXPECT_EQ(snapshot.lcr, 0x1A);
    EXPECT_EQ(snapshot.divisorLow, 0x60);
    EXPECT_EQ(snapshot.divisorHigh, 0x00);
    EXPECT_EQ(snapshot.mcr, 0x0B);
    EXPECT_EQ(snapshot.ier, 0x05);
    // 0x1A with bit 7 added is 0x9A, which opens the divisor for reading; the second write closes
    // it again.
    EXPECT_EQ(port.writes, (Writes{{kLcr, 0x9A}, {kLcr, 0x1A}}));
}

TEST_F(SnapshotFixture, DlabSetAtSnapshotIsKeptButTheRestoreEndsWithItClear) {
    port.lcr = 0x9A;
    const auto snapshot = serial::takeSnapshot(port);
    EXPECT_EQ(snapshot.lcr, 0x9A);
    EXPECT_EQ(snapshot.divisorLow, 0x60);
    EXPECT_EQ(snapshot.ier, 0x05) << "IER must be read with DLAB clear";

    // Drops the snapshot's own writes, so that the log holds the restore alone.
    port.writes.clear();
    serial::restoreSnapshot(port, snapshot);
    EXPECT_EQ(
        port.writes,
        (Writes{
            {kLcr, 0x9A}, {kData, 0x60}, {kIer, 0x00}, {kLcr, 0x1A}, {kMcr, 0x0B}, {kIer, 0x05}}));
    EXPECT_EQ(port.lcr, 0x1A);
}

TEST_F(SnapshotFixture, RestoreGivesBackWhatTransfersChanged) {
    const auto snapshot = serial::takeSnapshot(port);
    // This leaves divisor 0x0417 and changes all five values the fixture preset, so the restore
    // has to bring back each of them.
    serial::lineSetup(port, 110);
    serial::sendDirect(port, 0x15);
    serial::restoreSnapshot(port, snapshot);
    EXPECT_EQ(port.lcr, 0x1A);
    EXPECT_EQ(port.divisorLow, 0x60);
    EXPECT_EQ(port.divisorHigh, 0x00);
    EXPECT_EQ(port.mcr, 0x0B);
    EXPECT_EQ(port.ier, 0x05);
}

// Counts the reads of each register; the transmitter stays busy for a number of status reads.
class CountingPort : public MemoryPort {
  public:
    explicit CountingPort(int busyReads = 0) : busyReads_(busyReads) {}
    std::uint8_t in(std::uint16_t port) override {
        ++reads[port];
        const auto value = MemoryPort::in(port);
        // Only status reads use up the busy count; reads of other registers pass through
        // unchanged.
        if (port == serial::kLsr && busyReads_ > 0) {
            --busyReads_;
            return static_cast<std::uint8_t>(value & ~serial::kLsrTransmitEmpty);
        }
        return value;
    }
    std::map<std::uint16_t, int> reads;

  private:
    int busyReads_;
};

TEST(SendDirect, WaitsForTheTransmitterThenWritesOneByte) {
    CountingPort port(1000);
    serial::sendDirect(port, 0x06);
    // 1000 busy answers, then the one that shows the transmitter empty.
    EXPECT_EQ(port.reads[serial::kLsr], 1001);
    EXPECT_EQ(port.writes, (Writes{{kData, 0x06}}));
}

TEST(Drain, DropsWhatWaitsAndStopsAtTheFirstEmptyStatus) {
    CountingPort port;
    port.receive({0x01, 0x02, 0x03});
    serial::drain(port);
    EXPECT_EQ(port.pending(), 0u);
    EXPECT_EQ(port.reads[kData], 3);
    // One status read ahead of each of the three bytes, and a fourth that finds nothing waiting.
    EXPECT_EQ(port.reads[serial::kLsr], 4);
    EXPECT_TRUE(port.writes.empty());
}

TEST(Drain, ReadsNoDataRegisterWhenNothingWaits) {
    CountingPort port;
    serial::drain(port);
    EXPECT_EQ(port.reads[serial::kLsr], 1);
    EXPECT_EQ(port.reads[kData], 0);
}

}  // namespace
