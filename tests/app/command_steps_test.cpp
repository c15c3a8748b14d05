/*
 * Runs whole send and receive commands through app::runCommandSteps and checks what they leave
 * behind. A scripted partner is attached to the station's port and given its answers before the
 * steps start, because the whole transfer happens inside that one call. Afterwards the tests read
 * the station's endings, the operator's notices, the bytes on the line and the files in drive A's
 * directory. Each case builds a new station, so no file, ending or notice carries over to the
 * next.
 */
#include "app/command_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_station.h"
#include "protocol/control.h"
#include "support/scripted_receiver.h"
#include "support/scripted_sender.h"

namespace {

using command_testing::Bytes;
using command_testing::CommandStation;
using protocol::Outcome;
using testing_support::ScriptedReceiver;
using testing_support::ScriptedSender;

// Pads contents with zeros to a multiple of 128, the length a received file has on disk: 300 bytes
// give (300 + 127) / 128 = 3 blocks, so 384 bytes. A length that is already a multiple stays as it
// is, and empty contents stay empty.
Bytes wholeBlocks(Bytes contents) {
    contents.resize((contents.size() + 127) / 128 * 128, 0);
    return contents;
}

// Every question a receive asks about a file in the way is answered by the command line's
// operator, never by a key: the console of a command has none to give.
TEST(CommandSteps, AFileInTheWayIsReplacedOnlyWithOverwrite) {
    // The entry is the name given on the command line: DATA.TXT receives a single file, *.* a
    // batch. Of the combinations below, only an existing file without overwrite is refused.
    struct Case {
        std::string entry;
        bool exists;
        bool overwrite;
    };
    // The lengths tell the results apart: a kept file still has its 1000 bytes, a replaced one has
    // 384.
    const Bytes old = ScriptedSender::contents(1000);
    const Bytes arriving = ScriptedSender::contents(300);
    for (const Case& c : {Case{"DATA.TXT", false, false}, Case{"DATA.TXT", true, false},
                          Case{"DATA.TXT", true, true}, Case{"*.*", false, false},
                          Case{"*.*", true, false}, Case{"*.*", true, true}}) {
        const std::string label =
            c.entry + (c.exists ? " exists" : " new") + (c.overwrite ? " --overwrite" : "");
        CommandStation s(app::Command::Receive, c.overwrite);
        s.options.names = {c.entry};
        if (c.exists) {
            s.write("DATA.TXT", old);
        }
        const bool batch = c.entry == "*.*";
        const bool replaced = !c.exists || c.overwrite;
        ScriptedSender sender(s.port);
        // In a batch the file's name arrives from the partner, so the name frame has to be
        // scripted even where the file is then refused. A single file's name is known from the
        // command line, and a refusal leaves the partner with nothing to send.
        if (batch) {
            sender.on(protocol::kNak, ScriptedSender::nameFrame("DATA    TXT"));
            if (replaced) {
                sender.on(protocol::kAck).file(arriving).endOfBatch();
            }
        } else if (replaced) {
            sender.file(arriving);
        }
        app::runCommandSteps(s.station, s.options, s.op);
        EXPECT_TRUE(sender.done()) << label;
        EXPECT_EQ(s.read("DATA.TXT"), replaced ? wholeBlocks(arriving) : old) << label;
        ASSERT_FALSE(s.station.endings.files.empty()) << label;
        EXPECT_EQ(s.station.endings.files.front().outcome,
                  replaced ? Outcome::Delivered : Outcome::LocalAbort)
            << label;
        EXPECT_EQ(s.op.keptFile().has_value(), !replaced) << label;
        if (!replaced) {
            // The partner is told at once, as at Escape.
            EXPECT_EQ(s.port.sent.back(), protocol::kCan) << label;
        }
    }
}

// Host files by their paths: any name for a single file, whose name never goes on the line; a
// batch's files under their 8 + 3 base names in capitals.
TEST(CommandSteps, HostFilesGoByTheirPaths) {
    const Bytes one = ScriptedSender::contents(300);
    const Bytes two = ScriptedSender::contents(10);
    {
        CommandStation s(app::Command::Send);
        s.write("a long name.tar.gz", one);
        s.options.names = {s.path("a long name.tar.gz")};
        ScriptedReceiver receiver(s.port);
        app::runCommandSteps(s.station, s.options, s.op);
        ASSERT_EQ(s.station.endings.files.size(), 1U);
        EXPECT_EQ(s.station.endings.files[0].outcome, Outcome::Delivered);
        // The ending counts the file's own 300 bytes, not the 384 that three full blocks would
        // hold.
        EXPECT_EQ(s.station.endings.files[0].bytes, 300U);
    }
    {
        CommandStation s(app::Command::Send);
        s.write("hello.txt", one);
        s.write("Other.Bin", two);
        s.options.names = {s.path("hello.txt"), s.path("Other.Bin")};
        ScriptedReceiver receiver(s.port);
        app::runCommandSteps(s.station, s.options, s.op);
        std::vector<std::string> onTheLine;
        for (const auto& frame : receiver.frames) {
            // Name frames are picked out by their length of 15 bytes. The name fills offsets 2 to
            // 12, 8 + 3 characters padded with blanks and without a dot.
            if (frame.size() == 15) {
                onTheLine.emplace_back(frame.begin() + 2, frame.begin() + 13);
            }
        }
        EXPECT_EQ(onTheLine, (std::vector<std::string>{"HELLO   TXT", "OTHER   BIN"}));
        ASSERT_EQ(s.station.endings.files.size(), 2U);
        for (const auto& file : s.station.endings.files) {
            EXPECT_EQ(file.outcome, Outcome::Delivered) << file.name;
        }
    }
    {
        CommandStation s(app::Command::Receive);
        s.options.names = {s.path("toolongname.bin")};
        ScriptedSender sender(s.port);
        sender.file(one);
        app::runCommandSteps(s.station, s.options, s.op);
        EXPECT_TRUE(sender.done());
        EXPECT_EQ(s.read("toolongname.bin"), wholeBlocks(one)) << "stored under the name given";
    }
}

TEST(CommandSteps, APatternIsSentFromTheDriveWithoutAListingOnTheScreen) {
    CommandStation s(app::Command::Send);
    s.write("ONE.TXT", ScriptedSender::contents(10));
    s.write("TWO.TXT", ScriptedSender::contents(200));
    s.write("OTHER.BIN", ScriptedSender::contents(10));
    s.options.names = {"*.TXT"};
    ScriptedReceiver receiver(s.port);
    app::runCommandSteps(s.station, s.options, s.op);
    std::vector<std::string> names;
    for (const auto& file : s.station.endings.files) {
        EXPECT_EQ(file.outcome, Outcome::Delivered) << file.name;
        names.push_back(file.name);
    }
    // The endings show the padded name with a dot, unlike the 11 characters on the line. OTHER.BIN
    // does not match the pattern and must leave no ending.
    EXPECT_EQ(names, (std::vector<std::string>{"ONE     .TXT", "TWO     .TXT"}));
    EXPECT_EQ(s.console.screen().rowText(5).find("ONE"), std::string::npos)
        << "no listing was drawn to be read back";
}

TEST(CommandSteps, APartnerThatRefusesEveryFrameIsToldOfOnce) {
    CommandStation s(app::Command::Send);
    s.write("ONE.TXT", ScriptedSender::contents(10));
    s.options.names = {"ONE.TXT"};
    ScriptedReceiver receiver(s.port);
    // The first block refused 25 times, then taken.
    receiver.script(std::vector<Bytes>(25, Bytes{protocol::kNak}));
    app::runCommandSteps(s.station, s.options, s.op);
    EXPECT_EQ(s.station.endings.files.at(0).outcome, Outcome::Delivered);
    // All 25 refusals together bring one notice, and the file still ends as delivered.
    ASSERT_EQ(s.notices.size(), 1U);
    EXPECT_NE(s.notices.front().find("both ends must choose single file or batch"),
              std::string::npos);
}

}  // namespace
