#include "transfer/transmit_reports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "protocol/control.h"
#include "support/scripted_receiver.h"
#include "support/station_fixture.h"
#include "support/test_disk.h"
#include "transfer/transmit.h"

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        testing_support::StationFixture f;
        f.station.machine = 2;
        std::string row6;
        f.terminal.onShow = [&](const console::Screen& s) {
            if (row6.empty()) {
                row6 = s.rowText(6);
            }
        };
        transfer::transmitOpenReport(f.station, "A:DATA    .TXT", c.code);

        EXPECT_EQ(row6.substr(0, 9 + c.text.size()), "ERROR : " + c.text + " ");
        EXPECT_EQ(f.row(4).substr(0, 30), "Transmit file to KAL VOLANT 1 ");
        EXPECT_EQ(f.row(6), std::string(80, ' '));
        EXPECT_EQ(f.console.screen().bells(), 1);
        EXPECT_TRUE(f.port.sent.empty());
    }
}

TEST(BlockReadReport, MessageAtRow20ThenCanAndTheFileClosed) {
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
        f.console.place(10, 20);
        f.console.write("Blocks transmitted : ", true);
        f.driveA.write("DATA.TXT", Bytes(10, 1));
        const auto file = f.dos.openRecords("DATA.TXT");
        transfer::blockReadReport(f.station, file, c.code);

        EXPECT_EQ(f.row(20).substr(0, 9 + c.text.size()), "ERROR : " + c.text + " ");
        EXPECT_EQ(f.row(10).substr(19, 20), "Blocks transmitted :");
        EXPECT_EQ(f.port.sent, Bytes{kCan});
        EXPECT_EQ(f.console.screen().bells(), 1);
        EXPECT_THROW(f.dos.readRecord(file, 1), files::FileError);
    }
}

// The station's files on a disk that can be made to fail.
struct FaultyStation {
    testing_support::StationFixture f;
    testing_support::TestDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', f.driveA.path().string()}}};
    protocol::Station station{f.console, dos, f.port};
    testing_support::ScriptedReceiver receiver{f.port};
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

TEST(BlockReadReport, SingleFileReturnsToTheMenu) {
    FaultyStation s;
    s.f.driveA.write("BAD.DAT", Bytes(300, 7));
    s.f.terminal.typeLine("BAD.DAT");
    transfer::transmitOperation(s.station);

    ASSERT_EQ(s.receiver.frames.size(), 2U);
    EXPECT_EQ(s.receiver.frames[1], Bytes{kCan});
    EXPECT_EQ(s.f.row(20).substr(0, 25), "ERROR : DISK MEDIA ERROR ");
    EXPECT_EQ(s.f.row(10).substr(41, 3), " 1 ");
    EXPECT_EQ(s.f.console.screen().bells(), 1);
}

TEST(BlockReadReport, BatchGoesOnWithTheNextEntry) {
    FaultyStation s;
    s.f.driveA.write("BAD.DAT", Bytes(300, 7));
    s.f.driveA.write("GOOD.DAT", Bytes(10, 8));
    s.f.driveA.write("SEND.LST", "BAD.DAT,GOOD.DAT");
    // After the CAN the partner asks for the next name.
    s.receiver.script({{protocol::kAck, protocol::kNak}, {protocol::kAck}, {protocol::kNak}});
    s.f.terminal.typeLine("@SEND.LST");
    transfer::transmitOperation(s.station);

    std::vector<std::size_t> sizes;
    for (const auto& frame : s.receiver.frames) {
        sizes.push_back(frame.size());
    }
    // BAD: name, block 1, CAN; GOOD: name, block, EOT; the end of the batch.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{15, 133, 1, 15, 133, 1, 3}));
    EXPECT_EQ(s.receiver.frames[2], Bytes{kCan});
    EXPECT_EQ(s.f.row(20).substr(0, 30), "File GOOD    .DAT transmitted ");
}

}  // namespace
