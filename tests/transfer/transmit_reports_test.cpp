/*
 * Checks what the operator sees and what goes out on the port when a transmission hits a disk
 * error, at opening a file or while reading its blocks. The first two tests call the report
 * functions directly with a table of error codes. The last two run transmitOperation over a disk
 * that starts failing once a block has gone out, and then compare the frames a scripted receiver
 * recorded and the screen rows.
 */
#include "transfer/transmit_reports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "protocol/control.h"
#include "support/scripted_receiver.h"
#include "support/station_fixture.h"
#include "support/test_disk.h"
#include "transfer/transmit.h"

using ::testing::StartsWith;

namespace {

using Bytes = std::vector<std::uint8_t>;
using protocol::kCan;

struct Message {
    int code;
    std::string text;
};

TEST(TransmitOpenReport, MessageByCode) {
    const std::vector<Message> cases = {
        {53, "SPECIFIED FILE DOES NOT EXIST (A:DATA    .TXT)"},
        {57, "DEVICE I/O ERROR"},
        {64, "INVALID FILENAME"},
        {71, "DISK DRIVE NOT READY"},
        {72, "DISK MEDIA ERROR"},
        {67, "ERROR # 67 HAS OCCURRED - CONSULT DOS MANUAL"},
        // Named on the receive screens only.
        {61, "ERROR # 61 HAS OCCURRED - CONSULT DOS MANUAL"},
        {70, "ERROR # 70 HAS OCCURRED - CONSULT DOS MANUAL"},
        {75, "ERROR # 75 HAS OCCURRED - CONSULT DOS MANUAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        testing_support::StationFixture f;
        f.station.machine = 2;
        std::string row6;
        // Keeps row 6 of the first screen shown during the call, because the row is blank again by
        // the time the call returns.
        f.terminal.onShow = [&](const console::Screen& s) {
            if (row6.empty()) {
                row6 = s.rowText(6);
            }
        };
        transfer::transmitOpenReport(f.station, "A:DATA    .TXT", c.code);

        // The space after the text shows that the message ends there and is not the start of a
        // longer one.
        EXPECT_THAT(row6, StartsWith("ERROR : " + c.text + " "));
        EXPECT_THAT(f.row(4), StartsWith("Transmit file to KAL VOLANT 1 "));
        EXPECT_EQ(f.row(6), std::string(80, ' '));
        EXPECT_EQ(f.console.screen().bells(), 1);
        EXPECT_TRUE(f.port.sent.empty());
    }
}

TEST(BlockReadReport, MessageAtRow20ThenCanAndTheFileClosed) {
    // Code 53 has wording of its own when a file is opened, but here it falls to the numbered
    // message, as 6 does.
    const std::vector<Message> cases = {
        {57, "DEVICE I/O ERROR"},
        {64, "INVALID FILENAME"},
        {71, "DISK DRIVE NOT READY"},
        {72, "DISK MEDIA ERROR"},
        {53, "ERROR # 53 HAS OCCURRED - CONSULT DOS MANUAL"},
        {6, "ERROR # 6 HAS OCCURRED - CONSULT DOS MANUAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        testing_support::StationFixture f;
        // Stands in for the progress line of a running transmission, so that the test can see the
        // report leave it alone. Column 20 is index 19 in the row string.
        f.console.place(10, 20);
        f.console.write("Blocks transmitted : ", true);
        f.driveA.write("DATA.TXT", Bytes(10, 1));
        const auto file = f.dos.openRecords("DATA.TXT");
        transfer::blockReadReport(f.station, file, c.code);

        EXPECT_THAT(f.row(20), StartsWith("ERROR : " + c.text + " "));
        EXPECT_EQ(f.row(10).substr(19, 20), "Blocks transmitted :");
        EXPECT_EQ(f.port.sent, Bytes{kCan});
        EXPECT_EQ(f.console.screen().bells(), 1);
        // Reading through the old handle has to throw, which shows that the report closed the
        // file.
        EXPECT_THROW(f.dos.readRecord(file, 1), files::FileError);
    }
}

// The station's files on a disk that can be made to fail.
struct FaultyStation {
    // The order of the members matters, as each is built from ones above it: dos from disk,
    // station from dos, receiver from the port in f.
    testing_support::StationFixture f;
    testing_support::TestDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', f.driveA.path().string()}}};
    protocol::Station station{f.console, dos, f.port, f.op};
    testing_support::ScriptedReceiver receiver{f.port};
    // Limits the fault to one per run, so that the block of GOOD.DAT does not set it off again
    // after the disk has healed.
    bool failed = false;

    FaultyStation() {
        station.machine = 1;
        // Reads fail from the first block frame sent until the next name frame.
        receiver.onFrame = [this](const Bytes& frame) {
            if (frame.front() == protocol::kSoh && !failed) {
                failed = true;
                disk.failWith(testing_support::TestDisk::Call::Pread, EIO);
            } else if (frame.size() == 15) {
                disk.heal(testing_support::TestDisk::Call::Pread);
            }
        };
    }
};

// Records already read ahead are sent from memory: the failure shows at the first record
// read from the disk after the first frame went out.
constexpr std::size_t kHeldAhead = 32;
// 37 records: 32 go out from memory, the 33rd is the first whose read fails, and four more are
// left that must not be sent.
const Bytes kBadFile(128 * (kHeldAhead + 5), 7);

TEST(BlockReadReport, SingleFileReturnsToTheMenu) {
    FaultyStation s;
    s.f.driveA.write("BAD.DAT", kBadFile);
    s.f.terminal.typeLine("BAD.DAT");
    transfer::transmitOperation(s.station);

    // 32 blocks and the CAN make 33 frames; a single file goes out without a name frame.
    ASSERT_EQ(s.receiver.frames.size(), kHeldAhead + 1);
    EXPECT_EQ(s.receiver.frames.back(), Bytes{kCan});
    EXPECT_THAT(s.f.row(20), StartsWith("ERROR : DISK MEDIA ERROR "));
    EXPECT_EQ(s.f.row(10).substr(41, 4), " 32 ");
    EXPECT_EQ(s.f.console.screen().bells(), 1);
}

TEST(BlockReadReport, BatchGoesOnWithTheNextEntry) {
    FaultyStation s;
    s.f.driveA.write("BAD.DAT", kBadFile);
    s.f.driveA.write("GOOD.DAT", Bytes(10, 8));
    s.f.driveA.write("SEND.LST", "BAD.DAT,GOOD.DAT");
    // After the CAN the partner asks for the next name.
    s.receiver.stopsAtCan = false;
    // The name frame is answered by ACK and then NAK, which starts the blocks. Each block of
    // BAD.DAT gets an ACK, and the last NAK answers the CAN.
    std::vector<Bytes> replies{{protocol::kAck, protocol::kNak}};
    replies.insert(replies.end(), kHeldAhead, Bytes{protocol::kAck});
    replies.push_back({protocol::kNak});
    s.receiver.script(replies);
    s.f.terminal.typeLine("@SEND.LST");
    transfer::transmitOperation(s.station);

    std::vector<std::size_t> sizes;
    for (const auto& frame : s.receiver.frames) {
        sizes.push_back(frame.size());
    }
    // BAD: name, the blocks held ahead, CAN; GOOD: name, block, EOT; the end of the batch.
    std::vector<std::size_t> expected{15};
    expected.insert(expected.end(), kHeldAhead, 133);
    expected.insert(expected.end(), {1, 15, 133, 1, 3});
    EXPECT_EQ(sizes, expected);
    // CAN and EOT are both one byte long, so the sizes alone cannot tell them apart.
    EXPECT_EQ(s.receiver.frames[kHeldAhead + 1], Bytes{kCan});
    EXPECT_THAT(s.f.row(20), StartsWith("File GOOD    .DAT transmitted "));
}

}  // namespace
