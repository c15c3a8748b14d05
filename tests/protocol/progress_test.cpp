/*
 * Runs whole transfers between a station and a scripted partner, then checks the figures left
 * behind: the name, outcome, byte count, repeats and CRC of each file. While a file moves, its
 * figures build up in the station's progress; when it ends they pass into the station's endings,
 * and the progress role goes back to none. A file left by an exception is not entered by the
 * transfer itself, so the test makes that entry as the catching code would. Each script fixes
 * which block gets which reply, and the expected byte counts follow from it in steps of 128.
 */
#include "protocol/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "console/ending.h"
#include "protocol/control.h"
#include "protocol/crc32.h"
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

// Three blocks of 128 make 384, but the count stops at the size of 300, since the last block is
// partly padding. The first block's time and its 128 bytes are kept as the base for a rate: here
// 300 - 128 = 172 bytes in the 200 ms after it. The start is an hour past the clock's zero, so a
// zeroed time cannot pass for it.
TEST(TransferProgress, BytesStopAtTheSizeAndTheRateCountsFromTheFirstBlock) {
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    protocol::TransferProgress progress;
    progress.size = 300;
    progress.moved(128, t0);
    progress.moved(128, t0 + 100ms);
    progress.moved(128, t0 + 200ms);
    EXPECT_EQ(progress.bytes, 300u);
    EXPECT_EQ(progress.firstAt, t0);
    EXPECT_EQ(progress.firstBytes, 128u);
}

// Handed to every send as its read failure callback. No test here expects a record read to fail,
// so a call marks the test as failed but lets it run on.
void noReadFailure(protocol::Station&, files::Handle, int code) {
    ADD_FAILURE() << "record read failed with code " << code;
}

// The 300 bytes travel as three blocks, and the repeat of block 2 makes four block frames for the
// four scripted replies.
TEST(SenderEndings, AFileAcknowledgedEndToEnd) {
    testing_support::StationFixture f;
    f.station.machine = 1;
    testing_support::ScriptedReceiver receiver{f.port};
    // Block 2 is asked for again once.
    receiver.script({{kAck}, {kNak}, {kAck}, {kAck}});
    f.driveA.write("ONE.DAT", Bytes(300, 0x41));
    std::vector<std::uint64_t> bytesSeen;
    // Samples the count whenever a screen is shown. The role check leaves out screens shown before
    // or after the send, whose counts do not belong to this file.
    f.terminal.onShow = [&](const console::Screen&) {
        if (f.station.progress.role == protocol::TransferProgress::Role::Sending) {
            bytesSeen.push_back(f.station.progress.bytes);
        }
    };
    protocol::TransferFlags flags;
    protocol::sendOneFile(f.station, {"A:ONE.DAT", f.dos.openRecords("A:ONE.DAT"), 1}, flags,
                          &noReadFailure);

    // An empty list counts as sorted, so without this check the next one would pass even if no
    // screen had been shown during the send.
    ASSERT_FALSE(bytesSeen.empty());
    // The count may stand still while block 2 is repeated, but it must never fall back.
    EXPECT_TRUE(std::is_sorted(bytesSeen.begin(), bytesSeen.end()));
    EXPECT_EQ(f.station.progress.role, protocol::TransferProgress::Role::None);
    ASSERT_EQ(f.station.endings.files.size(), 1U);
    const auto& done = f.station.endings.files.front();
    EXPECT_EQ(done.name, "A:ONE.DAT");
    EXPECT_EQ(done.outcome, Outcome::Delivered);
    // The file's own length, not the 384 bytes that travelled with the padding.
    EXPECT_EQ(done.bytes, 300U);
    EXPECT_EQ(done.repeats, 1U);
}

TEST(SenderEndings, ACancelEndsTheFileAsARemoteAbort) {
    testing_support::StationFixture f;
    f.station.machine = 1;
    testing_support::ScriptedReceiver receiver{f.port};
    // Block 1 is acknowledged and block 2 is answered with the cancel, so only the first 128 bytes
    // count as moved.
    receiver.script({{kAck}, {kCan}});
    f.driveA.write("ONE.DAT", Bytes(300, 0x41));
    protocol::TransferFlags flags;
    protocol::sendOneFile(f.station, {"ONE.DAT", f.dos.openRecords("ONE.DAT"), 1}, flags,
                          &noReadFailure);
    ASSERT_EQ(f.station.endings.files.size(), 1U);
    EXPECT_EQ(f.station.endings.files.front().outcome, Outcome::RemoteAbort);
    EXPECT_EQ(f.station.endings.files.front().bytes, 128U);
}

TEST(ReceiverEndings, HowEachFileEnded) {
    const Bytes contents = ScriptedSender::contents(384);
    // Builds the frame for block k, counted from 1, with the matching 128 bytes of the contents.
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
    // A NAK invites block 1 and an ACK each frame after it. The whole file is three blocks closed
    // by 0x04, so 384 bytes. The cancel comes after two accepted blocks, so 256. In the last case
    // block 3 arrives where block 2 is due: it is not counted, and the file ends with the 128
    // bytes of block 1.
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
        // A new station for each case, so that the list of endings starts empty and must hold
        // exactly one entry afterwards.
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

// A signal takes the file off the line by an exception: the ending that catches it still has
// the file's true figures, at either end.
TEST(Endings, AFileLeftByAnExceptionKeepsItsFigures) {
    {
        testing_support::StationFixture f;
        f.station.machine = 1;
        testing_support::ScriptedReceiver receiver{f.port};
        int blocks = 0;
        receiver.onFrame = [&](const Bytes& frame) {
            // The size test picks out frames that carry a 128-byte block and passes over short
            // control frames. The throw comes as the fourth block arrives, before it is
            // acknowledged, so three blocks count: 3 * 128 = 384 of the 1000 bytes.
            if (frame.size() > 100 && ++blocks == 4) {
                throw console::ProgramEnding{2};
            }
        };
        f.driveA.write("ONE.DAT", Bytes(1000, 0x41));
        protocol::TransferFlags flags;
        EXPECT_THROW(protocol::sendOneFile(f.station, {"ONE.DAT", f.dos.openRecords("ONE.DAT"), 1},
                                           flags, &noReadFailure),
                     console::ProgramEnding);
        // Stands in for the code that catches the exception. It works because the throw leaves the
        // name and count in the station's progress, where the ending takes them from.
        f.station.endings.add(f.station.progress, Outcome::LocalAbort);
        ASSERT_EQ(f.station.endings.files.size(), 1U);
        EXPECT_EQ(f.station.endings.files[0].name, "ONE.DAT");
        EXPECT_EQ(f.station.endings.files[0].bytes, 384U) << "three blocks acknowledged";
        ASSERT_TRUE(f.station.endings.files[0].firstAt);
        // Taken once: a later ending has figures of its own.
        f.station.endings.add(f.station.progress, Outcome::LocalAbort);
        // The first entry emptied the progress, so a second one adds a record with no bytes
        // instead of counting the same file twice.
        EXPECT_EQ(f.station.endings.files[1].bytes, 0U);
    }
    {
        const Bytes contents = ScriptedSender::contents(384);
        testing_support::StationFixture f;
        f.station.machine = 1;
        f.station.pollBudget = 20ms;
        ScriptedSender sender{f.port};
        // The last step waits for the ACK of block 2 and sends no frame; the exception is thrown
        // only then, so both blocks are already counted when the receiver is left: 256 bytes.
        sender.on(kNak, ScriptedSender::block(1, ScriptedSender::blockOf(contents, 1)))
            .on(kAck, ScriptedSender::block(2, ScriptedSender::blockOf(contents, 2)))
            .on(kAck)
            .look([] { throw console::ProgramEnding{15}; });
        EXPECT_THROW(protocol::receiveSingleFile(f.station, "DATA.TXT"), console::ProgramEnding);
        f.station.endings.add(f.station.progress, Outcome::LocalAbort);
        ASSERT_EQ(f.station.endings.files.size(), 1U);
        EXPECT_EQ(f.station.endings.files[0].name, "DATA.TXT");
        EXPECT_EQ(f.station.endings.files[0].bytes, 256U);
    }
}

// Rounds the length up to whole blocks and fills with zeros: 300 gives (300 + 127) / 128 = 3
// blocks, or 384 bytes. A length of 0 stays 0 and 384 stays 384, so no extra block is added.
Bytes padded(Bytes contents) {
    contents.resize((contents.size() + 127) / 128 * 128, 0x00);
    return contents;
}

// Both ends run the CRC-32 over the blocks as they travelled, padding included, whatever was
// repeated on the way: the value a direct computation over the padded blocks gives, which is
// also what the `crc32` tool says of the stored copy.
TEST(Endings, BothEndsGiveTheCrcOfThePaddedBlocks) {
    // An empty file with no blocks, one block that is nearly all padding, a last block partly
    // filled, and an exact multiple that needs no padding.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{384}}) {
        SCOPED_TRACE(size);
        const Bytes contents = ScriptedSender::contents(size);
        const std::uint32_t expected = protocol::crc32(padded(contents));
        {
            testing_support::StationFixture f;
            f.station.machine = 1;
            testing_support::ScriptedReceiver receiver{f.port};
            receiver.script({{kNak}});  // the first block goes twice
            f.driveA.write("ONE.DAT", contents);
            protocol::TransferFlags flags;
            protocol::sendOneFile(f.station, {"ONE.DAT", f.dos.openRecords("ONE.DAT"), 1}, flags,
                                  &noReadFailure);
            ASSERT_EQ(f.station.endings.files.size(), 1U);
            EXPECT_EQ(f.station.endings.files[0].outcome, Outcome::Delivered);
            EXPECT_EQ(f.station.endings.files[0].role, protocol::TransferProgress::Role::Sending);
            EXPECT_EQ(f.station.endings.files[0].crc, expected);
        }
        {
            testing_support::StationFixture f;
            f.station.machine = 1;
            f.station.pollBudget = 20ms;
            ScriptedSender sender{f.port};
            // An empty file has no block to damage. Otherwise the NAK that refuses the damaged
            // frame is also the reply that invites block 1, so the ordinary script for the file
            // can follow it.
            if (size > 0) {
                // Block 1 with a data byte flipped first (refused), then block 1 again.
                Bytes damaged = ScriptedSender::block(1, ScriptedSender::blockOf(contents, 1));
                damaged[10] ^= 0x01;
                sender.on(kNak, damaged);
                sender.file(contents);
            } else {
                sender.file(contents);
            }
            protocol::receiveSingleFile(f.station, "DATA.TXT");
            ASSERT_EQ(f.station.endings.files.size(), 1U);
            EXPECT_EQ(f.station.endings.files[0].outcome, Outcome::Delivered);
            EXPECT_EQ(f.station.endings.files[0].role, protocol::TransferProgress::Role::Receiving);
            EXPECT_EQ(f.station.endings.files[0].crc, expected);
            // The stored copy is read back too: it must hold the padded blocks, zeros included, or
            // its CRC would differ from the one in the ending.
            EXPECT_EQ(protocol::crc32(f.driveA.read("DATA.TXT")), expected);
        }
    }
}

// Each file of a batch has its own CRC, and the last file ended stays for the status line after
// the list of endings is emptied; a listener hears of each as it ends.
TEST(Endings, ABatchSendsOneCrcPerFile) {
    testing_support::StationFixture f;
    f.station.machine = 1;
    testing_support::ScriptedReceiver receiver{f.port};
    const Bytes first = ScriptedSender::contents(300);
    const Bytes second = ScriptedSender::contents(1000);
    f.driveA.write("ONE.DAT", first);
    f.driveA.write("TWO.DAT", second);
    std::vector<std::uint32_t> heard;
    // Set before the first send, so that it hears of both files; the order of the values is
    // checked as well.
    f.station.endings.onEnded = [&](const protocol::FinishedFile& file) {
        heard.push_back(file.crc);
    };
    protocol::TransferFlags flags;
    flags.batch = true;
    protocol::sendOneFile(f.station, {"ONE.DAT", f.dos.openRecords("ONE.DAT"), 1}, flags,
                          &noReadFailure);
    protocol::sendOneFile(f.station, {"TWO.DAT", f.dos.openRecords("TWO.DAT"), 2}, flags,
                          &noReadFailure);
    protocol::endTheBatch(f.station, flags);
    const std::vector<std::uint32_t> expected{protocol::crc32(padded(first)),
                                              protocol::crc32(padded(second))};
    // Closing the batch adds no entry of its own: there is one for each file.
    ASSERT_EQ(f.station.endings.files.size(), 2U);
    EXPECT_EQ(f.station.endings.files[0].crc, expected[0]);
    EXPECT_EQ(f.station.endings.files[1].crc, expected[1]);
    EXPECT_EQ(heard, expected);
    // Emptying the list must leave the last ending intact, so it cannot be a mere view into the
    // list.
    f.station.endings.files.clear();
    ASSERT_TRUE(f.station.endings.last);
    EXPECT_EQ(f.station.endings.last->name, "TWO.DAT");
    EXPECT_EQ(f.station.endings.last->crc, expected[1]);
}

// The partner refuses the file before a block moves (its operator kept a file of that name):
// the ending still names the file.
TEST(SenderEndings, ARefusalBeforeTheFirstBlockNamesTheFile) {
    testing_support::StationFixture f;
    f.station.machine = 1;
    testing_support::ScriptedReceiver receiver{f.port, {kCan}};
    f.driveA.write("ONE.DAT", Bytes(300, 0x41));
    protocol::TransferFlags flags;
    protocol::sendOneFile(f.station, {"ONE.DAT", f.dos.openRecords("ONE.DAT"), 1}, flags,
                          &noReadFailure);
    ASSERT_EQ(f.station.endings.files.size(), 1U);
    EXPECT_EQ(f.station.endings.files[0].name, "ONE.DAT");
    // The same outcome as a cancel in the middle of a file; here it is the byte count of 0 that
    // shows nothing was delivered.
    EXPECT_EQ(f.station.endings.files[0].outcome, Outcome::RemoteAbort);
    EXPECT_EQ(f.station.endings.files[0].bytes, 0U);
}

}  // namespace
