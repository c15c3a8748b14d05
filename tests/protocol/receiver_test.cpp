/*
 * Runs single-file receives against a scripted partner and checks the reply to each frame, the
 * blocks on the disk, the screen rows and the counters. A test scripts each expected reply with
 * the bytes that answer it, adds key presses or port hooks, and then calls receive() to run the
 * transfer to its end. Tests damage frames at fixed offsets: SOH at 0, number at 1, complement at
 * 2, data from 3 to 130, check byte at 131, last byte at 132. The tests near the end swap in a
 * disk that counts syncs and can fail a write.
 */
#include "protocol/receiver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/ending.h"
#include "files/error.h"
#include "support/byte_paths.h"
#include "support/file_error.h"
#include "support/scripted_sender.h"
#include "support/station_fixture.h"

using testing_support::fileErrorCode;

namespace {

using namespace std::chrono_literals;
using protocol::kAck;
using protocol::kCan;
using protocol::kEot;
using protocol::kNak;
using testing_support::ScriptedSender;
using testing_support::StationFixture;
using testing_support::throughPath;
using Bytes = ScriptedSender::Bytes;

// What a received file must hold: the sent bytes completed with 00h to whole blocks.
Bytes wholeBlocks(Bytes contents) {
    // Integer division rounds up to full blocks: 257 * 128 + 5 bytes become 258 blocks, while 0
    // stays 0, so an empty file gets no block at all.
    contents.resize((contents.size() + 127) / 128 * 128, 0);
    return contents;
}

// k counts from 1 and is the block's place in the file, while the frame carries only k modulo 256:
// block 256 travels as number 0 and block 257 as number 1. blockOf() is given the full k, so the
// data stays right past the wrap.
Bytes blockFrame(const Bytes& contents, std::size_t k) {
    return ScriptedSender::block(static_cast<std::uint8_t>(k % 256),
                                 ScriptedSender::blockOf(contents, k));
}

std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// One receiving station on machine 1 with a short poll budget, and its scripted partner.
struct Receiving {
    StationFixture f;
    ScriptedSender sender{f.port};

    Receiving() {
        f.station.machine = 1;
        f.station.pollBudget = 20ms;
    }
    void receive() { protocol::receiveSingleFile(f.station, "DATA.TXT"); }
    Bytes stored() const { return f.driveA.read("DATA.TXT"); }
    std::string row(int r) const { return trimmed(f.row(r)); }
    // The three cells of a counter: sign position, digit, blank.
    std::string counter(int r) const { return f.row(r).substr(41, 3); }
};

TEST(FileReceiver, StoresEveryFileAsWholeBlocks) {
    // The sizes sit on the edges: no block at all, one byte, exactly one block, a short last
    // block, and then the block number's last value 255, its wrap to 0 at block 256 and two blocks
    // beyond the wrap.
    for (std::size_t size :
         std::initializer_list<std::size_t>{0, 1, 128, 300, 255 * 128, 256 * 128, 257 * 128 + 5}) {
        Receiving r;
        const Bytes contents = ScriptedSender::contents(size);
        r.sender.file(contents);
        r.receive();
        EXPECT_TRUE(r.sender.done()) << size;
        EXPECT_TRUE(r.sender.after.empty()) << size;
        EXPECT_EQ(r.stored(), wholeBlocks(contents)) << size;
        EXPECT_EQ(r.row(20), "File DATA.TXT received") << size;
        EXPECT_EQ(r.row(4), "Receive file from KAL TAMBREL");
        // With no contents EOT is the first thing to arrive, so no frame has switched the screen
        // from ready to receiving, and the counters are not checked.
        if (size == 0) {
            EXPECT_EQ(r.row(6), "Ready to receive file .....");
        } else {
            EXPECT_EQ(r.row(6), "Receiving file DATA.TXT from KAL TAMBREL");
            EXPECT_EQ(r.row(10), "                   Blocks received: " + std::string(5 + 1, ' ') +
                                     std::to_string((size + 127) / 128));
            EXPECT_EQ(r.counter(12), " 0 ");
        }
    }
}

TEST(FileReceiver, MachineTextsOnTheScreens) {
    struct Case {
        int machine;
        std::string heading;
        std::string receiving;
    };
    const std::vector<Case> cases = {
        {1, "Receive file from KAL TAMBREL", "Receiving file DATA.TXT from KAL TAMBREL"},
        {2, "Receive file from KAL VOLNT 1", "Receiving file DATA.TXT from KAL VOLANT 1"},
        {3, "Receive file from IBM PC", "Receiving file DATA.TXT from IBM PC"},
        {4, "Receive file from APPLE ][/][e", "Receiving file DATA.TXT from APPLE ][/][e"},
    };
    for (const auto& c : cases) {
        Receiving r;
        r.f.station.machine = c.machine;
        r.sender.file(ScriptedSender::contents(10));
        r.receive();
        EXPECT_EQ(r.row(4), c.heading);
        EXPECT_EQ(r.row(6), c.receiving);
        EXPECT_EQ(r.row(1), std::string(23, ' ') + "TAVREN FILE TRANSFER SYSTEM" +
                                std::string(19, ' ') + "VB1.1");
    }
}

TEST(FileReceiver, BlockSentAgainIsAcknowledgedAndNotStored) {
    Receiving r;
    const Bytes contents = ScriptedSender::contents(256);
    r.sender.on(kNak, blockFrame(contents, 1))
        .on(kAck, blockFrame(contents, 1))
        .on(kAck, blockFrame(contents, 2))
        .look([&] {
            // A look runs as the reply of the step before it arrives, here the ACK to the repeated
            // block 1, before block 2 has been taken in. So the repeat has been answered but has
            // moved neither counter: one block received, none repeated.
            EXPECT_EQ(r.counter(10), " 1 ");
            EXPECT_EQ(r.counter(12), " 0 ");
        })
        .on(kAck, {kEot})
        .on(kAck);
    r.receive();
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(r.stored(), contents);
    EXPECT_EQ(r.counter(10), " 2 ");
    EXPECT_EQ(r.counter(12), " 0 ");
}

TEST(FileReceiver, DamagedBlockIsAskedForAgainAndCounted) {
    struct Case {
        const char* what;
        std::size_t offset;
    };
    // One flipped bit is tried in four parts of the 133-byte frame: the complement of the number,
    // the data (byte 40 is data byte 37, as the data starts at 3), and each of the two bytes
    // behind the data.
    const std::vector<Case> cases = {
        {"complement", 2},
        {"data byte", 40},
        {"check byte", 131},
        {"last byte", 132},
    };
    for (const auto& c : cases) {
        Receiving r;
        const Bytes contents = ScriptedSender::contents(300);
        Bytes damaged = blockFrame(contents, 2);
        damaged[c.offset] ^= 0x01;
        r.sender.on(kNak, blockFrame(contents, 1))
            .on(kAck, damaged)
            .on(kNak, blockFrame(contents, 2))
            .on(kAck, blockFrame(contents, 3))
            .on(kAck, {kEot})
            .on(kAck);
        r.receive();
        EXPECT_TRUE(r.sender.done()) << c.what;
        EXPECT_EQ(r.stored(), wholeBlocks(contents)) << c.what;
        EXPECT_EQ(r.counter(10), " 3 ") << c.what;
        EXPECT_EQ(r.counter(12), " 1 ") << c.what;
    }
}

TEST(FileReceiver, WhatADamagedFrameLeavesDrawsOneNak) {
    // A second NAK for one frame would make the sender send it twice and run a reply ahead.
    const Bytes contents = ScriptedSender::contents(256);
    const Bytes second = blockFrame(contents, 2);
    // Cut to 40 bytes, this is EOT followed by the first 39 bytes of block 2, so more bytes come
    // behind the 04h and then the line falls quiet.
    Bytes eotAhead = second;
    eotAhead.insert(eotAhead.begin(), kEot);
    eotAhead.resize(40);
    Bytes doubled = second;
    // Byte 40 appears twice, which moves everything behind it by one place. The frame is now 134
    // bytes long, and a reader that takes 133 leaves its last byte on the line.
    doubled.insert(doubled.begin() + 40, doubled[40]);
    struct Case {
        const char* what;
        Bytes damaged;         // what arrives instead of block 2
        const char* repeated;  // the blocks-repeated counter at the end
    };
    const std::vector<Case> cases = {
        // Taken as the end, it would cut the file short with nothing shown on either end; a
        // sender's EOT is followed by quiet.
        {"a 04h where a frame begins, with more behind it", eotAhead, " 0 "},
        // Its last byte, left over, would be taken for the start of the next frame.
        {"a frame made too long by a doubled byte", doubled, " 1 "},
    };
    for (const auto& c : cases) {
        Receiving r;
        r.sender.on(kNak, blockFrame(contents, 1))
            .on(kAck, c.damaged)
            .on(kNak, second)
            .on(kAck, {kEot})
            .on(kAck);
        r.receive();
        EXPECT_TRUE(r.sender.done()) << c.what;
        EXPECT_EQ(r.stored(), contents) << c.what;
        EXPECT_EQ(r.counter(10), " 2 ") << c.what;
        EXPECT_EQ(r.counter(12), c.repeated) << c.what;
    }
}

// A program on the path that changes a byte value damages a frame the same way every time it
// is sent: twice alike, the change is named on row 16. Noise is never named so, nor is one
// damaged arrival.
TEST(FileReceiver, AFrameDamagedTwiceAlikeByAPathsByteMapIsNamedOnRow16) {
    constexpr wire::ByteMap kLfAsCr{0x0A, {0x0D, 0x00}, 1};
    constexpr wire::ByteMap kFfDoubled{0xFF, {0xFF, 0xFF}, 2};
    Bytes contents;
    for (int line = 0; contents.size() < 256; ++line) {
        const std::string text = "line " + std::to_string(line) + " \xFF\n";
        contents.insert(contents.end(), text.begin(), text.end());
    }
    contents.resize(256);
    const Bytes second = blockFrame(contents, 2);
    Bytes noisy = second;
    noisy[40] ^= 0x04;
    Bytes noisier = second;
    noisier[70] ^= 0x20;
    struct Case {
        const char* what;
        std::vector<Bytes> damaged;  // what arrives for block 2 before it arrives whole
        std::string row16;
    };
    const std::vector<Case> cases = {
        {"LF as CR, twice",
         {throughPath(second, kLfAsCr), throughPath(second, kLfAsCr)},
         "Byte 0Ah arrives as 0Dh - something on the path changes bytes"},
        {"FFh doubled, twice",
         {throughPath(second, kFfDoubled), throughPath(second, kFfDoubled)},
         "Byte FFh arrives as FFh FFh - something on the path changes bytes"},
        {"LF as CR, once", {throughPath(second, kLfAsCr)}, ""},
        {"noise, twice", {noisy, noisier}, ""},
    };
    for (const auto& c : cases) {
        Receiving r;
        r.sender.on(kNak, blockFrame(contents, 1));
        std::uint8_t reply = kAck;
        for (const Bytes& arrival : c.damaged) {
            r.sender.on(reply, arrival);
            reply = kNak;
        }
        r.sender.on(kNak, second).on(kAck, {kEot}).on(kAck);
        r.receive();
        EXPECT_TRUE(r.sender.done()) << c.what;
        EXPECT_EQ(r.stored(), contents) << c.what;
        EXPECT_EQ(r.row(16), c.row16) << c.what;
    }
}

TEST(FileReceiver, DamagedFirstBlockCountsUntilTheNextFrameSetsUpAgain) {
    Receiving r;
    const Bytes contents = ScriptedSender::contents(100);
    Bytes damaged = blockFrame(contents, 1);
    damaged[131] ^= 0xFF;
    // When the second NAK goes out, the damaged frame stands counted as 1. The whole block 1 is
    // the first one accepted and sets up the counters afresh, so at the last ACK the count is back
    // at 0.
    r.sender.on(kNak, damaged)
        .on(kNak, blockFrame(contents, 1))
        .look([&] { EXPECT_EQ(r.counter(12), " 1 "); })
        .on(kAck, {kEot})
        .on(kAck)
        .look([&] { EXPECT_EQ(r.counter(12), " 0 "); });
    r.receive();
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(r.stored(), wholeBlocks(contents));
}

TEST(FileReceiver, WhatGoesWrongOnTheLineIsAnsweredWithNak) {
    const Bytes contents = ScriptedSender::contents(256);
    const Bytes first = blockFrame(contents, 1);
    const Bytes second = blockFrame(contents, 2);
    struct Case {
        const char* what;
        Bytes before;         // the partner's first answer, then block 1 after the next NAK
        std::uint8_t errors;  // line-status errors on its first byte
    };
    // The receiver must find its way back to the start of a frame from each of these. In two cases
    // block 1 arrives with the right bytes and is refused for the line status alone; in the last
    // two a complete frame of another kind is refused, since it has no place in a single-file
    // transfer.
    const std::vector<Case> cases = {
        {"silence", {}, 0},
        {"block that stops short", Bytes(first.begin(), first.begin() + 50), 0},
        {"name frame that stops short", {0x02, 0x24, 'A'}, 0},
        {"framing error on the first byte", first, 0x08},
        {"overrun", first, 0x02},
        {"unexpected first byte with more behind it", {0x41, 0x01, 0x02, 0x03}, 0},
        {"STX and an unknown second byte", {0x02, 0x41, 0x01}, 0},
        {"name frame in the middle of a file", ScriptedSender::nameFrame("DATA    TXT"), 0},
        {"end-of-batch frame", ScriptedSender::endOfBatchFrame(), 0},
    };
    for (const auto& c : cases) {
        Receiving r;
        r.sender.on(kNak, c.before, c.errors)
            .on(kNak, first)
            .on(kAck, second)
            .on(kAck, {kEot})
            .on(kAck);
        r.receive();
        EXPECT_TRUE(r.sender.done()) << c.what;
        EXPECT_EQ(r.stored(), contents) << c.what;
        EXPECT_EQ(r.f.port.pending(), 0u) << c.what;
    }
}

TEST(FileReceiver, SilenceAfterAnAckIsAskedForWithNak) {
    Receiving r;
    const Bytes contents = ScriptedSender::contents(256);
    // The empty step after the first ACK is a sender that says nothing. The NAK that breaks the
    // silence brings block 2, the next in order, so it is stored and not treated as a repeat.
    r.sender.on(kNak, blockFrame(contents, 1))
        .on(kAck)
        .on(kNak, blockFrame(contents, 2))
        .on(kAck, {kEot})
        .on(kAck);
    r.receive();
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(r.stored(), contents);
}

TEST(FileReceiver, FirstBlockZeroIsARepeat) {
    Receiving r;
    const Bytes contents = ScriptedSender::contents(128);
    // Block 1 is due, so number 0 is the one before it and counts as already stored. It is
    // acknowledged and dropped although it carries block 1's data; the file ends up 128 bytes long
    // and not 256.
    r.sender.on(kNak, ScriptedSender::block(0, ScriptedSender::blockOf(contents, 1)))
        .on(kAck, blockFrame(contents, 1))
        .on(kAck, {kEot})
        .on(kAck);
    r.receive();
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(r.stored(), contents);
}

TEST(FileReceiver, Block255SentAgainAfterItWasStoredIsARepeat) {
    Receiving r;
    const Bytes contents = ScriptedSender::contents(258 * 128);
    r.sender.on(kNak, blockFrame(contents, 1));
    for (std::size_t k = 2; k <= 255; ++k) {
        r.sender.on(kAck, blockFrame(contents, k));
    }
    // Block 256 is due and travels as number 0, so the repeat carries 255, the higher number. A
    // repeat has to be told as the number before the due one modulo 256; a plain smaller-than test
    // would take 255 for a block from ahead.
    r.sender
        .on(kAck, blockFrame(contents, 255))  // its ACK was lost
        .on(kAck, blockFrame(contents, 256))  // block number 0
        .on(kAck, blockFrame(contents, 257))
        .on(kAck, blockFrame(contents, 258))
        .on(kAck, {kEot})
        .on(kAck);
    r.receive();
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(r.stored(), contents);
    EXPECT_EQ(r.counter(12), " 0 ");
}

TEST(FileReceiver, BlockFromAheadLosesSyncDeletesTheFileAndCancels) {
    const Bytes contents = ScriptedSender::contents(600);
    struct Case {
        const char* what;
        std::vector<Bytes> frames;  // each after the reply to the one before
    };
    const std::vector<Case> cases = {
        {"first block numbered 2", {blockFrame(contents, 2)}},
        {"block 3 after block 1", {blockFrame(contents, 1), blockFrame(contents, 3)}},
    };
    for (const auto& c : cases) {
        Receiving r;
        std::uint8_t reply = kNak;
        for (const auto& frame : c.frames) {
            r.sender.on(reply, frame);
            reply = kAck;
        }
        std::vector<std::string> shown;
        // Each shown screen is noted, because the message on row 6 is wiped before receive()
        // returns and could not be read afterwards.
        r.f.terminal.onShow = [&](const console::Screen& screen) {
            shown.push_back(trimmed(screen.rowText(4)) + "|" + trimmed(screen.rowText(6)));
        };
        const int bells = r.f.console.screen().bells();
        r.receive();
        EXPECT_TRUE(r.sender.done()) << c.what;
        // The partner is told, or it would wait for ever for the reply to its frame.
        EXPECT_EQ(r.sender.after, Bytes{kCan}) << c.what;
        EXPECT_FALSE(r.f.driveA.exists("DATA.TXT")) << c.what;
        EXPECT_EQ(r.f.console.screen().bells(), bells + 1) << c.what;
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(),
                  "Receive file from KAL TAMBREL|Block synchronization lost - ABORTING")
            << c.what;
        EXPECT_EQ(r.row(6), "") << c.what;  // the common ending wiped it
    }
}

TEST(FileReceiver, ADamagedFrameIsNeitherARepeatNorLostSync) {
    // Block k arrives damaged in one of these ways, then whole after the NAK. Read as a repeat,
    // it would be acknowledged and the file stored a block short; as a block from ahead, it
    // would end the file; as EOT or CAN, it would end the transfer.
    const Bytes contents = ScriptedSender::contents(30 * 128);
    const auto damaged = [&](std::size_t k, const std::function<void(Bytes&)>& damage) {
        Bytes frame = blockFrame(contents, k);
        damage(frame);
        return frame;
    };
    struct Case {
        const char* what;
        std::size_t k;
        Bytes arrives;
    };
    // Worked from the frame bytes: a doubled SOH puts 01h in the number's place and 12 in the
    // complement's. Number 2 with bit 04h flipped reads as 6. Without its SOH, block 4 begins with
    // 04h, which is EOT, and block 24 with 18h, which is CAN.
    const std::vector<Case> cases = {
        {"SOH doubled, so it reads as block 1", 12,
         damaged(12, [](Bytes& f) { f.insert(f.begin(), protocol::kSoh); })},
        {"number hit, reads as a block sent again", 3, damaged(3, [](Bytes& f) { f[1] = 1; })},
        {"number hit, reads as a block from ahead", 2, damaged(2, [](Bytes& f) { f[1] ^= 0x04; })},
        {"sent again with a damaged check byte", 5, damaged(5, [](Bytes& f) { f[131] ^= 0x10; })},
        {"SOH lost before block 4", 4, damaged(4, [](Bytes& f) { f.erase(f.begin()); })},
        {"SOH lost before block 24", 24, damaged(24, [](Bytes& f) { f.erase(f.begin()); })},
    };
    for (const auto& c : cases) {
        Receiving r;
        std::uint8_t reply = kNak;
        for (std::size_t k = 1; k <= 30; ++k) {
            if (k == c.k) {
                r.sender.on(reply, c.arrives);
                reply = kNak;
            }
            r.sender.on(reply, blockFrame(contents, k));
            reply = kAck;
        }
        r.sender.on(kAck, {kEot}).on(kAck);
        r.receive();
        EXPECT_TRUE(r.sender.done()) << c.what;
        EXPECT_TRUE(r.sender.after.empty()) << c.what;
        EXPECT_EQ(r.stored(), contents) << c.what;
        EXPECT_EQ(r.row(20), "File DATA.TXT received") << c.what;
    }
}

TEST(FileReceiver, OneCanOrSeveralThenQuietCancel) {
    const Bytes contents = ScriptedSender::contents(256);
    // One CAN, a run of them, or a CAN followed by 08h bytes count alike as a cancel, and the
    // receiver answers with a single CAN however many arrived.
    for (const Bytes& cancel : {Bytes{kCan}, Bytes{kCan, kCan, kCan}, Bytes{kCan, 0x08, 0x08}}) {
        Receiving r;
        r.sender.on(kNak, blockFrame(contents, 1)).on(kAck, cancel);
        r.receive();
        EXPECT_TRUE(r.sender.done()) << cancel.size();
        EXPECT_EQ(r.sender.after, Bytes{kCan}) << cancel.size();
        EXPECT_EQ(r.row(20), "Remote ABORT detected") << cancel.size();
    }
}

// A sender that leaves in the middle of a frame (a signal) sends CAN there: the frame stops
// after it, or ends in it, or the CAN comes while the receiver drops what a damaged frame left.
TEST(FileReceiver, ACancelInsideOrBehindAFrameEndsTheFile) {
    const Bytes contents = ScriptedSender::contents(512);
    const auto second = [&](const std::function<void(Bytes&)>& change) {
        Bytes frame = blockFrame(contents, 2);
        change(frame);
        return frame;
    };
    struct Case {
        const char* what;
        Bytes arrives;
        Bytes later = {};  // 5 ms after it
    };
    // In the first two cases the CAN stands where the frame ends, after a cut at 40 bytes or as
    // its last byte. In the other two the frame has its full length but a damaged data byte at 60,
    // and the CAN comes behind it.
    const std::vector<Case> cases = {
        {"CAN after 40 bytes of the frame", second([](Bytes& f) {
             f.resize(40);
             f.push_back(kCan);
         })},
        {"CAN as the frame's last byte", second([](Bytes& f) { f.back() = kCan; })},
        {"CAN behind a damaged frame", second([](Bytes& f) { f[60] ^= 0x01; }), {kCan}},
        {"CAN right behind a damaged frame", second([](Bytes& f) {
             f[60] ^= 0x01;
             f.push_back(kCan);
         })},
    };
    for (const auto& c : cases) {
        Receiving r;
        r.sender.on(kNak, blockFrame(contents, 1)).on(kAck, c.arrives);
        long idle = 0;
        // Counts idle polls once the script has been played through and hands over the later bytes
        // on the 50th. The equality lets that happen just once; for cases without later bytes it
        // delivers nothing.
        r.f.port.onIdle = [&] {
            if (r.sender.done() && ++idle == 50) {
                r.f.port.receive(c.later);
            }
        };
        r.receive();
        EXPECT_TRUE(r.sender.done()) << c.what;
        EXPECT_EQ(r.sender.after, Bytes{kCan}) << c.what;
        EXPECT_EQ(r.stored(), Bytes(contents.begin(), contents.begin() + 128)) << c.what;
        EXPECT_EQ(r.row(20), "Remote ABORT detected") << c.what;
    }
}

// A burst of noise that ends in 18h right behind a damaged frame is no cancel either.
TEST(FileReceiver, NoiseEndingIn18hBehindADamagedFrameIsNoCancel) {
    const Bytes contents = ScriptedSender::contents(256);
    Bytes damaged = blockFrame(contents, 2);
    damaged[60] ^= 0x01;
    // Unlike the case of a CAN right behind a damaged frame, three other bytes stand in front of
    // the 18h here. The receiver takes the lot as noise and sends a NAK, and block 2 comes again
    // whole.
    damaged.insert(damaged.end(), {0x6B, 0xC4, 0xF9, kCan});
    Receiving r;
    r.sender.on(kNak, blockFrame(contents, 1))
        .on(kAck, damaged)
        .on(kNak, blockFrame(contents, 2))
        .on(kAck, {kEot})
        .on(kAck);
    r.receive();
    EXPECT_TRUE(r.sender.done());
    EXPECT_TRUE(r.sender.after.empty());
    EXPECT_EQ(r.stored(), contents);
}

// The ACK to the last EOT lost on the way: the sender sends EOT again a little later and must
// not wait for ever for a receiver that has ended.
TEST(FileReceiver, TheLastEotSentAgainAfterItsAckIsAcknowledgedAgain) {
    Receiving r;
    const Bytes contents = ScriptedSender::contents(200);
    // EOT comes twice and must draw an ACK both times. The second one falls after the file is
    // finished, so the receiver has to stay on the line for a while after its last ACK.
    r.sender.on(kNak, blockFrame(contents, 1))
        .on(kAck, blockFrame(contents, 2))
        .on(kAck, {kEot})
        .on(kAck, {kEot})
        .on(kAck);
    r.receive();
    EXPECT_TRUE(r.sender.done());
    EXPECT_TRUE(r.sender.after.empty());
    EXPECT_EQ(r.stored(), wholeBlocks(contents));
}

// Ended (a signal) in the linger after the last ACK, the receiver owes the partner nothing: no
// CAN goes, and the file stays delivered. Ended before that ACK, the CAN goes.
TEST(FileReceiver, EndedInTheLingerAfterTheLastAckSendsNoCan) {
    for (const bool afterTheLastAck : {true, false}) {
        SCOPED_TRACE(afterTheLastAck ? "in the linger" : "before EOT");
        Receiving r;
        const Bytes contents = ScriptedSender::contents(200);
        r.sender.on(kNak, blockFrame(contents, 1)).on(kAck, blockFrame(contents, 2));
        if (afterTheLastAck) {
            r.sender.on(kAck, {kEot}).on(kAck);
        } else {
            r.sender.on(kAck);
        }
        bool ended = false;  // one signal: the look at the transmitter on the way out polls too
        r.f.port.onIdle = [&] {
            if (r.sender.done() && !ended) {
                ended = true;
                // Thrown from inside the port's idle poll, the exception passes through receive(),
                // which has to settle on its last byte on the way out.
                throw console::ProgramEnding{15};
            }
        };
        EXPECT_THROW(r.receive(), console::ProgramEnding);
        ASSERT_FALSE(r.f.port.sent.empty());
        EXPECT_EQ(r.f.port.sent.back(), afterTheLastAck ? kAck : kCan);
        // The finished file is already entered when the linger is cut off; a file ended before its
        // EOT has no entry at this point.
        ASSERT_EQ(r.f.station.endings.files.size(), afterTheLastAck ? 1U : 0U);
        if (afterTheLastAck) {
            EXPECT_EQ(r.f.station.endings.files[0].outcome, protocol::Outcome::Delivered);
            EXPECT_EQ(r.stored(), wholeBlocks(contents));
        }
    }
}

TEST(FileReceiver, CanFromThePartnerKeepsTheBlocksStored) {
    Receiving r;
    const Bytes contents = ScriptedSender::contents(512);
    r.sender.on(kNak, blockFrame(contents, 1))
        .on(kAck, blockFrame(contents, 2))
        .on(kAck, blockFrame(contents, 3))
        .on(kAck, {kCan});
    r.receive();
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(r.sender.after, Bytes{kCan});
    EXPECT_EQ(r.stored(), Bytes(contents.begin(), contents.begin() + 384));
    EXPECT_EQ(r.row(20), "Remote ABORT detected");
}

// An end that cancels stays on the line after its CAN: a sender that missed it (absorbed into
// a damaged frame) and sends its frame again is answered with CAN again; the sender's own CAN
// shows that it has heard and ends the stay at once.
TEST(FileReceiver, AfterItsCancelTheReceiverAnswersWhatTheSenderStillSends) {
    const Bytes contents = ScriptedSender::contents(600);
    struct Case {
        const char* what;
        bool escape;                        // a local abort, or a sync loss
        std::vector<Bytes> afterTheCancel;  // each after the CAN that answers the one before
    };
    const std::vector<Case> cases = {
        {"a sync loss, the frame sent again", false, {blockFrame(contents, 3)}},
        {"Escape, the frame sent again twice",
         true,
         {blockFrame(contents, 2), blockFrame(contents, 2)}},
        {"a sync loss, the sender's CAN", false, {{kCan}}},
    };
    for (const auto& c : cases) {
        Receiving r;
        // Far longer than the usual 20 ms, so that a stay ended early can be told from one that
        // ran its full time.
        r.f.station.pollBudget = 500ms;
        r.sender.on(kNak, blockFrame(contents, 1)).on(kAck, blockFrame(contents, c.escape ? 2 : 3));
        if (c.escape) {
            r.f.terminal.press(console::charKey(console::kEscape),
                               [&] { return r.sender.stepsTaken() == 2; });
        }
        for (const auto& bytes : c.afterTheCancel) {
            r.sender.on(kCan, bytes);
        }
        // A CAN from the sender is not answered, so the script ends there. A repeated frame is
        // answered, and one more step has to take that CAN; with two repeats the receiver sends
        // three in all.
        const bool echoed = c.afterTheCancel.back() == Bytes{kCan};
        if (!echoed) {
            r.sender.on(kCan);
        }
        const auto start = r.f.clock.now();
        r.receive();
        EXPECT_TRUE(r.sender.done()) << c.what;
        EXPECT_TRUE(r.sender.after.empty()) << c.what;
        if (echoed) {
            EXPECT_LT(r.f.clock.now() - start, 500ms) << c.what;
        }
    }
}

TEST(FileReceiver, EscapeWhileReadyLeavesAnEmptyFile) {
    Receiving r;
    r.f.terminal.press(console::charKey(console::kEscape),
                       [&] { return r.row(6) == "Ready to receive file ....."; });
    const int bells = r.f.console.screen().bells();
    r.receive();
    // Only CAN was sent, so the key was seen ahead of the first NAK. The file is created before
    // the wait begins, which is why an abort with nothing received leaves it on the disk at length
    // 0.
    EXPECT_EQ(r.f.port.sent, Bytes{kCan});
    EXPECT_TRUE(r.f.driveA.exists("DATA.TXT"));
    EXPECT_TRUE(r.stored().empty());
    EXPECT_EQ(r.row(20), "Local ABORT detected");
    EXPECT_EQ(r.f.console.screen().bells(), bells + 1);
}

TEST(FileReceiver, EscapeDuringTheFileIsSeenAfterTheNextFrame) {
    Receiving r;
    const Bytes contents = ScriptedSender::contents(512);
    r.sender.on(kNak, blockFrame(contents, 1))
        .on(kAck, blockFrame(contents, 2))
        .on(kAck, blockFrame(contents, 3));
    // The key is pressed once block 3 is on its way. The receiver takes in that frame, then sees
    // the key: it sends CAN in place of the ACK and does not store the block, so 2 * 128 = 256
    // bytes remain.
    r.f.terminal.press(console::charKey(console::kEscape),
                       [&] { return r.sender.stepsTaken() == 3; });
    r.receive();
    EXPECT_EQ(r.sender.after, Bytes{kCan});
    EXPECT_EQ(r.stored(), Bytes(contents.begin(), contents.begin() + 256));
    EXPECT_EQ(r.row(20), "Local ABORT detected");
}

TEST(FileReceiver, NameFrameInASingleFileTransferIsRefusedUntilEscape) {
    Receiving r;
    const Bytes name = ScriptedSender::nameFrame("DATA    TXT");
    // The undamaged name frame is refused four times running, where the name wait of a batch would
    // accept it. The look at the fourth NAK shows that a refused name frame still brings up the
    // receiving line on row 6.
    r.sender.on(kNak, name).on(kNak, name).on(kNak, name).on(kNak, name).look([&] {
        EXPECT_EQ(r.row(6), "Receiving file DATA.TXT from KAL TAMBREL");
    });
    r.f.terminal.press(console::charKey(console::kEscape), [&] { return r.sender.done(); });
    r.receive();
    EXPECT_EQ(r.sender.after, Bytes{kCan});
    EXPECT_TRUE(r.stored().empty());
}

TEST(FileReceiver, OtherKeysHaveNoEffect) {
    Receiving r;
    const Bytes contents = ScriptedSender::contents(1300);
    r.sender.file(contents);
    for (char c : {'X', 'q', ' '}) {
        r.f.terminal.press(c);
    }
    r.f.terminal.press(console::extendedKey(59));
    r.f.terminal.press(console::charKey(console::kEnter));
    r.receive();
    EXPECT_TRUE(r.sender.done());
    EXPECT_TRUE(r.sender.after.empty());
    EXPECT_EQ(r.stored(), wholeBlocks(contents));
    // The keys were taken from the keyboard and dropped, not left waiting there.
    EXPECT_TRUE(r.f.terminal.scriptDone());
}

// The real disk, with a log of syncs and a write that can be made to fail.
class WatchedDisk : public files::PosixDisk {
  public:
    int fsync(int fd) override {
        ++syncs;
        return files::PosixDisk::fsync(fd);
    }
    // A forced failure comes back as the negative errno value, and nothing is written. The match
    // is exact, so the failing offset must be one where a write starts: 256 hits the third
    // 128-byte block.
    long pwrite(int fd, const std::uint8_t* data, std::size_t size, long offset) override {
        if (offset == failAtOffset) {
            return -failErrno;
        }
        return files::PosixDisk::pwrite(fd, data, size, offset);
    }
    int syncs = 0;
    long failAtOffset = -1;
    int failErrno = 0;
};

// A second station on the fixture's console and port, but with its files going through the watched
// disk into the same drive A folder. Tests must pass station to receiveSingleFile() themselves:
// the inherited receive() uses f.station and would bypass this disk. Keep the order of disk, dos
// and station, since each is built from the one before.
struct WatchedReceiving : Receiving {
    WatchedDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', f.driveA.path().string()}}};
    protocol::Station station{f.console, dos, f.port, f.op};

    WatchedReceiving() {
        station.machine = 1;
        station.pollBudget = 20ms;
    }
};

TEST(FileReceiver, FileIsOnTheDiskBeforeItsEotIsAcknowledged) {
    WatchedReceiving r;
    const Bytes contents = ScriptedSender::contents(300);
    r.sender.file(contents);
    // The hook wraps the sender's own handler, copied into next before it is replaced. It looks
    // first and passes the byte on afterwards; without next(byte) the script would stand still and
    // the transfer would not go on.
    r.f.port.partner = [&, next = r.f.port.partner](std::uint8_t byte) {
        // 300 bytes make three blocks, so blocks 1 to 3 and EOT are the four steps taken; the byte
        // arriving now is the fifth reply.
        if (r.sender.stepsTaken() == 4) {  // the reply to EOT
            EXPECT_EQ(byte, kAck);
            EXPECT_EQ(r.disk.syncs, 1);
            EXPECT_EQ(r.f.driveA.read("DATA.TXT"), wholeBlocks(contents));
        }
        next(byte);
    };
    protocol::receiveSingleFile(r.station, "DATA.TXT");
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(r.disk.syncs, 1);
}

TEST(FileReceiver, FailedBlockWriteLeavesAsFileErrorWithEarlierBlocksKept) {
    WatchedReceiving r;
    r.disk.failAtOffset = 256;
    r.disk.failErrno = ENOSPC;
    const Bytes contents = ScriptedSender::contents(512);
    r.sender.on(kNak, blockFrame(contents, 1))
        .on(kAck, blockFrame(contents, 2))
        .on(kAck, blockFrame(contents, 3));
    EXPECT_EQ(fileErrorCode([&] { protocol::receiveSingleFile(r.station, "DATA.TXT"); }),
              files::kDiskFull);
    EXPECT_TRUE(r.sender.done());
    EXPECT_TRUE(r.sender.after.empty());  // the report, not the receiver, answers with CAN
    EXPECT_EQ(r.f.driveA.read("DATA.TXT"), Bytes(contents.begin(), contents.begin() + 256));
}

TEST(FileReceiver, RecordNumberBeyond32767FailsAsOverflowWithTheFileKept) {
    Receiving r;
    const ScriptedSender::Block data{};
    r.sender.on(kNak, ScriptedSender::block(1, data));
    // Block 32768 is one beyond the highest record number, 32767. Its frame is sent in answer to
    // the ACK for block 32767 and fails on being stored, so the file stays at 32767 * 128 =
    // 4194176 bytes.
    for (std::size_t k = 2; k <= 32'768; ++k) {
        r.sender.on(kAck, ScriptedSender::block(static_cast<std::uint8_t>(k % 256), data));
    }
    EXPECT_EQ(fileErrorCode([&] { r.receive(); }), files::kOverflow);
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(std::filesystem::file_size(r.f.driveA / "DATA.TXT"), 32'767u * 128);
}

}  // namespace
