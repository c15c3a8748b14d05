/*
 * Checks the running byte count of a transfer and the record left in station.endings once a file
 * is over. The sender runs against a scripted receiver and the receiver against a scripted sender,
 * both through the fixture's port. Each run must leave exactly one ending, with its name, outcome
 * and bytes, whether the file arrived whole or not.
 */
#include "protocol/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "protocol/control.h"
#include "protocol/receiver.h"
#include "protocol/sender.h"
#include "support/scripted_receiver.h"
#include "support/scripted_sender.h"
#include "support/station_fixture.h"

// How each file ended, as the two ends publish it for a front end that reports on a run.
namespace {

using namespace std::chrono_literals;
using protocol::kAck;
using protocol::kCan;
using protocol::kNak;
using protocol::Outcome;
using testing_support::ScriptedSender;
using Bytes = std::vector<std::uint8_t>;

TEST(TransferProgress, BytesStopAtTheSizeAndTheRateCountsFromTheFirstBlock) {
    // An hour past the clock's epoch, so a firstAt left at a default time point could not pass for
    // t0.
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    protocol::TransferProgress progress;
    // Three blocks make 384 bytes, but the last holds only 44 of the file's, so the count must
    // stop at 300. The first block's bytes are kept apart because the time starts when it is
    // already through: here 172 bytes in 200 ms.
    progress.size = 300;
    progress.moved(128, t0);
    progress.moved(128, t0 + 100ms);
    progress.moved(128, t0 + 200ms);
    EXPECT_EQ(progress.bytes, 300u);
    EXPECT_EQ(progress.firstAt, t0);
    EXPECT_EQ(progress.firstBytes, 128u);
}

// Passed as the handler for failed record reads; these files are readable, so any call fails the
// test.
void noReadFailure(protocol::Station&, files::Handle, int code) {
    ADD_FAILURE() << "record read failed with code " << code;
}

TEST(SenderEndings, AFileAcknowledgedEndToEnd) {
    testing_support::StationFixture f;
    f.station.machine = 1;
    testing_support::ScriptedReceiver receiver{f.port};
    // Block 2 is asked for again once.
    receiver.script({{kAck}, {kNak}, {kAck}, {kAck}});
    f.driveA.write("ONE.DAT", Bytes(300, 0x41));
    std::vector<std::uint64_t> bytesSeen;
    // Samples the count whenever the screen is shown during sending. The role check leaves out
    // what is shown before and after, when the progress does not belong to this file.
    f.terminal.onShow = [&](const console::Screen&) {
        if (f.station.progress.role == protocol::TransferProgress::Role::Sending) {
            bytesSeen.push_back(f.station.progress.bytes);
        }
    };
    protocol::TransferFlags flags;
    protocol::sendOneFile(f.station, {"A:ONE.DAT", f.dos.openRecords("A:ONE.DAT"), 1}, flags,
                          &noReadFailure);

    ASSERT_FALSE(bytesSeen.empty());
    // Equal neighbours are allowed, as the screen may be shown without progress, but the repeated
    // block must not set the count back.
    EXPECT_TRUE(std::is_sorted(bytesSeen.begin(), bytesSeen.end()));
    EXPECT_EQ(f.station.progress.role, protocol::TransferProgress::Role::None);
    ASSERT_EQ(f.station.endings.files.size(), 1U);
    const auto& done = f.station.endings.files.front();
    EXPECT_EQ(done.name, "A:ONE.DAT");
    EXPECT_EQ(done.outcome, Outcome::Delivered);
    // The file's own size, not the 384 bytes of its three blocks, and the block sent twice counts
    // once.
    EXPECT_EQ(done.bytes, 300U);
    EXPECT_EQ(done.repeats, 1U);
}

TEST(SenderEndings, ACancelEndsTheFileAsARemoteAbort) {
    testing_support::StationFixture f;
    f.station.machine = 1;
    testing_support::ScriptedReceiver receiver{f.port};
    receiver.script({{kAck}, {kCan}});
    f.driveA.write("ONE.DAT", Bytes(300, 0x41));
    protocol::TransferFlags flags;
    protocol::sendOneFile(f.station, {"ONE.DAT", f.dos.openRecords("ONE.DAT"), 1}, flags,
                          &noReadFailure);
    ASSERT_EQ(f.station.endings.files.size(), 1U);
    EXPECT_EQ(f.station.endings.files.front().outcome, Outcome::RemoteAbort);
    // Only block 1 was acknowledged before the CAN, so only its 128 bytes count.
    EXPECT_EQ(f.station.endings.files.front().bytes, 128U);
}

TEST(ReceiverEndings, HowEachFileEnded) {
    // Exactly three blocks, so that the byte counts below are whole multiples of 128.
    const Bytes contents = ScriptedSender::contents(384);
    const auto block = [&](std::size_t k) {
        return ScriptedSender::block(static_cast<std::uint8_t>(k),
                                     ScriptedSender::blockOf(contents, k));
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint8_t, Bytes>> script;  // reply awaited, then frame
        Outcome outcome;
        std::uint64_t bytes;
    };
    // The receiver opens with a NAK, and each ACK then asks for the next frame. In the last case
    // block 3 comes where block 2 is due: the file ends there, with the 128 bytes of block 1.
    const std::vector<Case> cases{
        {"whole",
         {{kNak, block(1)}, {kAck, block(2)}, {kAck, block(3)}, {kAck, {0x04}}},
         Outcome::Delivered,
         384},
        {"cancelled",
         {{kNak, block(1)}, {kAck, block(2)}, {kAck, {kCan}}},
         Outcome::RemoteAbort,
         256},
        {"out of step", {{kNak, block(1)}, {kAck, block(3)}}, Outcome::SyncLost, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::StationFixture f;
        f.station.machine = 1;
        f.station.pollBudget = 20ms;
        ScriptedSender sender{f.port};
        for (const auto& [reply, frame] : c.script) {
            sender.on(reply, frame);
        }
        protocol::receiveSingleFile(f.station, "DATA.TXT");
        ASSERT_EQ(f.station.endings.files.size(), 1U);
        const auto& done = f.station.endings.files.front();
        EXPECT_EQ(done.name, "DATA.TXT");
        EXPECT_EQ(done.outcome, c.outcome);
        EXPECT_EQ(done.bytes, c.bytes);
    }
}

}  // namespace
