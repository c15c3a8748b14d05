/*
 * Plays a scripted partner against the batch receive loop and checks the replies sent, the names
 * handed to the opener, the files on drives A and B, the screen rows and the way the batch ended.
 * A test queues pairs of an expected reply and the bytes that answer it, then one call to
 * receive() runs the batch to its end. Script and key presses must be in place before that call.
 * Afterwards done() shows that the script was played through, and after holds what the receiver
 * sent beyond it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "protocol/crc32.h"
#include "protocol/receiver.h"
#include "support/scripted_sender.h"
#include "support/station_fixture.h"

namespace {

using namespace std::chrono_literals;
using protocol::BatchEnd;
using protocol::kAck;
using protocol::kCan;
using protocol::kEot;
using protocol::kNak;
using protocol::NameWaitOutcome;
using testing_support::ScriptedSender;
using testing_support::StationFixture;
using Bytes = ScriptedSender::Bytes;

// For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
// erased and compares equal to "".
std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// Rounds the size up to the next multiple of 128 and fills with 00h: 300 gives 427 / 128 = 3
// blocks, so 384 bytes, while 128 stays 128 and 0 stays 0.
Bytes wholeBlocks(Bytes contents) {
    contents.resize((contents.size() + 127) / 128 * 128, 0);
    return contents;
}

// Stands in for the naming layer: opens every name it is handed, unless told to end otherwise.
class RecordingOpener : public protocol::ReceivedFileOpener {
  public:
    explicit RecordingOpener(files::Dos& dos) : dos_(dos) {}
    protocol::ReceivedFile open(const std::string& fileName) override {
        // The name is noted before the outcome is looked at, so names also holds those for which
        // no file was opened.
        names.push_back(fileName);
        if (!outcomes.empty()) {
            const auto outcome = outcomes.front();
            outcomes.pop_front();
            return protocol::ReceivedFile::without(outcome);
        }
        return {NameWaitOutcome::Continue, fileName, dos_.openRecords(fileName)};
    }
    std::vector<std::string> names;
    std::deque<NameWaitOutcome> outcomes;

  private:
    files::Dos& dos_;
};

// One receiving station with its scripted partner and opener. The fixture has to be declared
// first: sender and opener are built from its port and its dos, and members are initialised in the
// order of declaration.
struct Batch {
    StationFixture f;
    ScriptedSender sender{f.port};
    RecordingOpener opener{f.dos};

    Batch() {
        f.station.machine = 3;
        f.station.pollBudget = 20ms;
    }
    // With the defaults the name passes unchanged except for the dot, so "DATA    TXT" reaches the
    // opener as "DATA    .TXT" and lands on drive A. An asterisk keeps the character at its place;
    // a letter replaces it.
    BatchEnd receive(std::string_view prefix = "", std::string_view pattern = "********.***") {
        return protocol::receiveBatch(f.station, prefix, pattern, opener);
    }
    std::string row(int r) const { return trimmed(f.row(r)); }
};

TEST(BatchReceiver, EndOfBatchFirstEndsWithoutAnyFile) {
    Batch b;
    b.sender.endOfBatch();
    EXPECT_EQ(b.receive(), BatchEnd::MachineMenu);
    EXPECT_TRUE(b.sender.done());
    EXPECT_TRUE(b.sender.after.empty());
    EXPECT_TRUE(b.opener.names.empty());
    EXPECT_EQ(b.row(4), "Receive file from IBM PC");
    EXPECT_EQ(b.row(6), "Waiting for filename .....");
}

// The pattern's X takes the place of the first letter: DATA becomes XATA and README becomes
// XEADME. The opener gets the padded name, the disk the name without blanks. The second file fills
// one block exactly, so it comes back without added 00h bytes.
TEST(BatchReceiver, EachFileUnderItsPatternedNameThenTheEnd) {
    Batch b;
    const Bytes first = ScriptedSender::contents(300);
    const Bytes second = ScriptedSender::contents(128);
    b.sender.namedFile("DATA    TXT", first)
        .namedFile("README     ", second)
        .look([&] { EXPECT_EQ(b.row(20), "File B:XEADME  .    received"); })
        .endOfBatch();
    EXPECT_EQ(b.receive("B:", "X*******.***"), BatchEnd::MachineMenu);
    EXPECT_TRUE(b.sender.done());
    EXPECT_TRUE(b.sender.after.empty());
    EXPECT_EQ(b.opener.names, (std::vector<std::string>{"B:XATA    .TXT", "B:XEADME  .   "}));
    EXPECT_EQ(b.f.driveB.read("XATA.TXT"), wholeBlocks(first));
    EXPECT_EQ(b.f.driveB.read("XEADME"), second);
    EXPECT_FALSE(b.f.driveA.exists("XATA.TXT"));
}

// One CRC-32 for each file, over its blocks as they arrived.
TEST(BatchReceiver, EachFileEndsWithTheCrcOfItsBlocks) {
    Batch b;
    const Bytes first = ScriptedSender::contents(300);
    const Bytes second = ScriptedSender::contents(128);
    b.sender.namedFile("DATA    TXT", first).namedFile("README     ", second).endOfBatch();
    b.receive("B:");
    ASSERT_EQ(b.f.station.endings.files.size(), 2U);
    EXPECT_EQ(b.f.station.endings.files[0].crc, protocol::crc32(wholeBlocks(first)));
    EXPECT_EQ(b.f.station.endings.files[1].crc, protocol::crc32(second));
    // Reading the file back gives the same value, so the checksum covers the 00h fill of the last
    // block too, not just the 300 bytes of the contents.
    EXPECT_EQ(protocol::crc32(b.f.driveB.read("DATA.TXT")), protocol::crc32(wholeBlocks(first)));
}

TEST(BatchReceiver, NameShowsWithItsBlanksOnTheScreen) {
    Batch b;
    b.sender.namedFile("DATA    TXT", ScriptedSender::contents(10))
        .look([&] {
            EXPECT_EQ(b.row(6), "Receiving file B:DATA    .TXT from IBM PC");
            EXPECT_EQ(b.row(20), "File B:DATA    .TXT received");
        })
        .endOfBatch();
    b.receive("B:");
    EXPECT_TRUE(b.sender.done());
    EXPECT_TRUE(b.f.driveB.exists("DATA.TXT"));
}

TEST(BatchReceiver, ADamagedNameFrameIsAskedForAgain) {
    const Bytes name = ScriptedSender::nameFrame("DATA    TXT");
    const auto damaged = [&](const std::function<void(Bytes&)>& damage) {
        Bytes frame = name;
        damage(frame);
        return frame;
    };
    struct Case {
        const char* what;
        Bytes arrives;  // then the whole name frame after the NAK
    };
    const std::vector<Case> cases = {
        // Taken as it came, the file would be stored as DAPA.TXT.
        {"a flipped name bit", damaged([](Bytes& f) { f[4] ^= 0x04; })},
        {"a wrong last byte", damaged([](Bytes& f) { f[14] = 0x00; })},
        // It reads as an end-of-batch frame up to its third byte.
        {"its \"$\" hit", damaged([](Bytes& f) { f[1] = 0x25; })},
        // Its ACK would answer the name frame behind it, and the sender would wait for ever.
        {"a stray 04h in front", damaged([](Bytes& f) { f.insert(f.begin(), kEot); })},
    };
    for (const auto& c : cases) {
        Batch b;
        b.sender.on(kNak, c.arrives)
            .on(kNak, name)
            .on(kAck)
            .file(ScriptedSender::contents(5))
            .endOfBatch();
        EXPECT_EQ(b.receive(), BatchEnd::MachineMenu) << c.what;
        EXPECT_TRUE(b.sender.done()) << c.what;
        EXPECT_EQ(b.opener.names, std::vector<std::string>{"DATA    .TXT"}) << c.what;
        EXPECT_TRUE(b.f.driveA.exists("DATA.TXT")) << c.what;
    }
}

TEST(BatchReceiver, TheSameOddNameFrameTwiceInARowIsAccepted) {
    // A partner may form the check byte in a way of its own; it sends the very same bytes again.
    Batch b;
    Bytes name = ScriptedSender::nameFrame("DATA    TXT");
    // Both bytes behind the name are now wrong, the check byte at 13 and the last byte at 14. The
    // first copy therefore draws a NAK; the second, equal to it byte for byte, is accepted.
    name[13] ^= 0xFF;
    name[14] = 0x00;
    b.sender.on(kNak, name).on(kNak, name).on(kAck).file(ScriptedSender::contents(5)).endOfBatch();
    b.receive();
    EXPECT_TRUE(b.sender.done());
    EXPECT_EQ(b.opener.names, std::vector<std::string>{"DATA    .TXT"});
}

TEST(BatchReceiver, AnythingButAFrameWithStxIsAskedForAgain) {
    const Bytes name = ScriptedSender::nameFrame("DATA    TXT");
    const Bytes block = ScriptedSender::block(1, {});
    struct Case {
        const char* what;
        Bytes answer;
        std::uint8_t errors;
    };
    const std::vector<Case> cases = {
        {"silence", {}, 0},
        {"a block frame", block, 0},
        {"an unexpected byte with more behind it", {0x41, 0x42, 0x43}, 0},
        {"a name frame that stops short", Bytes(name.begin(), name.begin() + 9), 0},
        {"a name frame with a parity error", name, 0x04},
    };
    for (const auto& c : cases) {
        Batch b;
        // The named file starts with a NAK of its own, so the script goes on only if the odd
        // answer was met with a NAK and not an ACK.
        b.sender.on(kNak, c.answer, c.errors).namedFile("DATA    TXT", {1, 2, 3}).endOfBatch();
        b.receive();
        EXPECT_TRUE(b.sender.done()) << c.what;
        EXPECT_EQ(b.opener.names, std::vector<std::string>{"DATA    .TXT"}) << c.what;
        EXPECT_EQ(b.f.port.pending(), 0u) << c.what;
    }
}

TEST(BatchReceiver, AnEndOfFileRepeatedAfterItsAckWasLostIsAcknowledgedAgain) {
    Batch b;
    const Bytes contents = ScriptedSender::contents(200);
    // The receiver has finished the file and asks for a name when the old EOT turns up. It answers
    // ACK instead of NAK and then asks for the name once more, with the stored file untouched.
    b.sender.namedFile("DATA    TXT", contents)
        .on(kNak, {kEot})  // the sender never saw the ACK to its EOT
        .on(kAck)
        .namedFile("MORE    TXT", {7})
        .endOfBatch();
    EXPECT_EQ(b.receive(), BatchEnd::MachineMenu);
    EXPECT_TRUE(b.sender.done());
    EXPECT_EQ(b.f.driveA.read("DATA.TXT"), wholeBlocks(contents));
    EXPECT_TRUE(b.f.driveA.exists("MORE.TXT"));
}

// The ACK to the end-of-batch frame lost on the way: the sender sends the frame again a little
// later and must not wait for ever for a receiver that has ended.
TEST(BatchReceiver, TheEndOfBatchFrameSentAgainAfterItsAckIsAcknowledgedAgain) {
    Batch b;
    // The first ACK is taken as lost, so the same frame comes once more; the last step has no
    // answer and waits for the second ACK.
    b.sender.namedFile("DATA    TXT", {7})
        .on(kNak, ScriptedSender::endOfBatchFrame())
        .on(kAck, ScriptedSender::endOfBatchFrame())
        .on(kAck);
    EXPECT_EQ(b.receive(), BatchEnd::MachineMenu);
    EXPECT_TRUE(b.sender.done());
    EXPECT_TRUE(b.sender.after.empty());
}

// A cancel and a regular end both return MachineMenu, so the tests tell them apart by the CAN sent
// back and by row 20.
TEST(BatchReceiver, CanWhileWaitingForANameIsARemoteAbort) {
    Batch b;
    b.sender.on(kNak, {kCan});
    EXPECT_EQ(b.receive(), BatchEnd::MachineMenu);
    EXPECT_EQ(b.sender.after, Bytes{kCan});
    EXPECT_EQ(b.row(20), "Remote ABORT detected");
    EXPECT_TRUE(b.opener.names.empty());
}

TEST(BatchReceiver, EscapeWhileWaitingForANameIsALocalAbort) {
    Batch b;
    b.f.terminal.press(console::charKey(console::kEscape),
                       [&] { return b.row(6) == "Waiting for filename ....."; });
    EXPECT_EQ(b.receive(), BatchEnd::MachineMenu);
    // Nothing but CAN went out: the keyboard is looked at before the first NAK of the name wait.
    EXPECT_EQ(b.f.port.sent, Bytes{kCan});
    EXPECT_EQ(b.row(20), "Local ABORT detected");
}

TEST(BatchReceiver, OpenerOutcomesEndTheBatch) {
    struct Case {
        NameWaitOutcome outcome;
        BatchEnd end;
        Bytes after;  // sent once the name frame was acknowledged
    };
    const std::vector<Case> cases = {
        {NameWaitOutcome::RestartNaming, BatchEnd::RestartNaming, {}},
        {NameWaitOutcome::LocalAbort, BatchEnd::MachineMenu, {kCan}},
    };
    for (const auto& c : cases) {
        Batch b;
        b.opener.outcomes.push_back(c.outcome);
        b.sender.on(kNak, ScriptedSender::nameFrame("DATA    TXT")).on(kAck);
        EXPECT_EQ(b.receive(), c.end);
        EXPECT_TRUE(b.sender.done());
        EXPECT_EQ(b.sender.after, c.after);
    }
}

// Block 2 comes where block 1 is due. The file just opened is deleted again, and the receiver
// returns without asking for another name.
TEST(BatchReceiver, SyncLossEndsTheWholeBatch) {
    Batch b;
    b.sender.on(kNak, ScriptedSender::nameFrame("DATA    TXT"))
        .on(kAck)
        .on(kNak, ScriptedSender::block(2, {}));
    EXPECT_EQ(b.receive(), BatchEnd::MachineMenu);
    EXPECT_TRUE(b.sender.done());
    EXPECT_EQ(b.sender.after, Bytes{kCan});
    EXPECT_FALSE(b.f.driveA.exists("DATA.TXT"));
    EXPECT_EQ(b.row(4), "Receive file from IBM PC");
}

// After the CAN, file TWO stays with the one block that had arrived, 128 of its 300 bytes; a
// cancel, unlike a sync loss, deletes nothing.
TEST(BatchReceiver, CanDuringTheSecondFileKeepsBothFiles) {
    Batch b;
    const Bytes first = ScriptedSender::contents(200);
    const Bytes second = ScriptedSender::contents(300);
    b.sender.namedFile("ONE        ", first)
        .on(kNak, ScriptedSender::nameFrame("TWO        "))
        .on(kAck)
        .on(kNak, ScriptedSender::block(1, ScriptedSender::blockOf(second, 1)))
        .on(kAck, {kCan});
    EXPECT_EQ(b.receive(), BatchEnd::MachineMenu);
    EXPECT_EQ(b.sender.after, Bytes{kCan});
    EXPECT_EQ(b.f.driveA.read("ONE"), wholeBlocks(first));
    EXPECT_EQ(b.f.driveA.read("TWO"), Bytes(second.begin(), second.begin() + 128));
}

}  // namespace
