/*
 * Runs a command's send and receive steps against a scripted partner on an in-memory line. Each
 * test builds a fresh CommandStation, puts the names to transfer into its options, attaches a
 * scripted sender or receiver to its port and calls runCommandSteps. The whole exchange happens
 * inside that call, so files and script must be ready before it. Afterwards the tests compare
 * three views of the same transfer: the bytes that went on the line, the files standing on the
 * drive, and the endings from which the final text and exit status are made.
 */
#include "app/command_steps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_status.h"
#include "app/progress_line.h"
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

// Pads with zero bytes to the next multiple of 128, the length at which a received file is stored:
// 300 bytes give (300 + 127) / 128 = 3 blocks, so 384 bytes. Empty contents and exact multiples
// keep their length.
Bytes wholeBlocks(Bytes contents) {
    contents.resize((contents.size() + 127) / 128 * 128, 0);
    return contents;
}

// Every question a receive asks about a file in the way is answered by the command line's
// operator, never by a key: the console of a command has none to give.
TEST(CommandSteps, AFileInTheWayIsReplacedOnlyWithOverwrite) {
    // The entry decides who names the file: DATA.TXT is a single file named on the command line,
    // while *.* is a batch whose names come from the partner.
    struct Case {
        std::string entry;
        bool exists;
        bool overwrite;
    };
    // The two lengths differ even after padding, 1000 bytes against 384, so the comparison at the
    // end cannot mistake one file for the other.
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
        // A file is kept only when it exists and overwrite is off; the other combinations take the
        // arriving one.
        const bool replaced = !c.exists || c.overwrite;
        ScriptedSender sender(s.port);
        // The script covers just what the partner should get to do. When the old file is kept, a
        // batch ends after its name frame and a single file has no steps at all, so done() then
        // shows that the refusal came before any block was asked for by the script.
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
        // The old file was written by the test and is compared as it is; only a received one is
        // padded to whole blocks.
        EXPECT_EQ(s.read("DATA.TXT"), replaced ? wholeBlocks(arriving) : old) << label;
        // An assertion, not an expectation, because front() on an empty vector would be undefined.
        ASSERT_FALSE(s.station.endings.files.empty()) << label;
        EXPECT_EQ(s.station.endings.files.front().outcome,
                  replaced ? Outcome::Delivered : Outcome::LocalAbort)
            << label;
        // The operator remembers a kept file exactly when the receive was refused for its sake.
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
        // The ending counts the file's own 300 bytes, not the 384 that three whole blocks would
        // carry.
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
            // Frames of 15 bytes are taken as name frames. Offsets 2 to 12 hold the 11 characters
            // of the name, eight and three, padded with spaces and without a dot: hello.txt
            // travels as "HELLO   TXT".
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
        // Eleven characters before the dot are too many for a DOS name, so this shows that a host
        // path is not cut or capitalised for a single receive.
        s.options.names = {s.path("toolongname.bin")};
        ScriptedSender sender(s.port);
        sender.file(one);
        app::runCommandSteps(s.station, s.options, s.op);
        EXPECT_TRUE(sender.done());
        EXPECT_EQ(s.read("toolongname.bin"), wholeBlocks(one)) << "stored under the name given";
    }
}

// The names a batch puts on the line, from the receiver's name frames.
std::vector<std::string> namesOnTheLine(const ScriptedReceiver& receiver) {
    // The names stay in the order of their frames, so a comparison with this list checks the
    // sending order as well.
    std::vector<std::string> names;
    for (const auto& frame : receiver.frames) {
        if (frame.size() == 15) {
            names.emplace_back(frame.begin() + 2, frame.begin() + 13);
        }
    }
    return names;
}

// One rule for every way of naming a batch on the command line: each file goes on the line
// under its 8 + 3 name in capitals, as a DOS partner expects it, whatever case it was given or
// stored in: host paths, DOS names, a list file's items and a pattern's matches alike.
TEST(CommandSteps, EveryBatchNameGoesOnTheLineInCapitals) {
    struct Case {
        const char* how;
        std::vector<std::string> names;  // "%" stands for drive A's directory
    };
    const std::vector<Case> cases{
        {"host paths", {"%/notes.txt", "%/Data.Bin"}},
        {"DOS names", {"A:notes.txt", "A:Data.Bin"}},
        {"a list file", {"@%/list.txt"}},
        {"a pattern", {"*.*"}},
    };
    for (const auto& c : cases) {
        CommandStation s(app::Command::Send);
        s.write("notes.txt", ScriptedSender::contents(10));
        s.write("Data.Bin", ScriptedSender::contents(200));
        // The list holds one plain name a line with CR LF ends, and its items are found on drive
        // A. It is written for each case, which is why the pattern case sees a third file.
        const std::string list = "notes.txt\r\nData.Bin\r\n";
        s.write("list.txt", Bytes(list.begin(), list.end()));
        // Taken by value, since the placeholder is replaced in the copy: "@%/list.txt" becomes
        // "@", the directory of drive A and "/list.txt". Names without a "%" pass unchanged.
        for (std::string name : c.names) {
            if (const auto at = name.find('%'); at != std::string::npos) {
                name.replace(at, 1, s.driveA.string());
            }
            s.options.names.push_back(name);
        }
        ScriptedReceiver receiver(s.port);
        app::runCommandSteps(s.station, s.options, s.op);
        auto names = namesOnTheLine(receiver);
        // Matches of a pattern go out in name order, so DATA comes before NOTES here, while named
        // files keep the order in which they were given.
        if (std::string(c.how) == "a pattern") {
            // The list file matches too: it goes under its name in capitals as well.
            EXPECT_EQ(names,
                      (std::vector<std::string>{"DATA    BIN", "LIST    TXT", "NOTES   TXT"}))
                << c.how;
            continue;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"NOTES   TXT", "DATA    BIN"})) << c.how;
        for (const auto& file : s.station.endings.files) {
            EXPECT_EQ(file.outcome, Outcome::Delivered) << c.how << ": " << file.name;
        }
    }
}

// A pattern's listing shows DOS names only: what it leaves out of the drive is said, with why.
TEST(CommandSteps, APatternSaysWhatItsListingLeftOut) {
    // Of the five files, ONE.TXT is sent and one.txt is left out because both have the same DOS
    // name. The count of two is for "a long name.txt" and "archive.tar.gz"; ".hidden" adds to
    // neither count. The test needs a file system that tells ONE.TXT from one.txt.
    CommandStation s(app::Command::Send);
    s.write("ONE.TXT", ScriptedSender::contents(10));
    s.write("one.txt", ScriptedSender::contents(10));
    s.write("a long name.txt", ScriptedSender::contents(10));
    s.write("archive.tar.gz", ScriptedSender::contents(10));
    s.write(".hidden", ScriptedSender::contents(10));
    s.options.names = {"*.TXT"};
    ScriptedReceiver receiver(s.port);
    // These remarks go to standard error and not to the station's notices, so the capture has to
    // start before the run and be closed after it.
    testing::internal::CaptureStderr();
    app::runCommandSteps(s.station, s.options, s.op);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(namesOnTheLine(receiver), std::vector<std::string>{"ONE     TXT"});
    // The expected text includes the line break and the two spaces of indent with which long
    // messages are wrapped.
    EXPECT_NE(said.find("tavren: 2 files of drive A: left out of the listing: their names have "
                        "no DOS\n  8 + 3 form"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("tavren: 1 file of drive A: left out of *.TXT: another file there has "
                        "the same\n  DOS name"),
              std::string::npos)
        << said;
}

// The matches must come from the drive itself. OTHER.BIN stands there to show that the pattern
// still selects, and the screen is searched to show that no listing was drawn on the way.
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
    // An ending's name has a dot after the eight padded characters, unlike the 11 bytes sent on
    // the line.
    EXPECT_EQ(names, (std::vector<std::string>{"ONE     .TXT", "TWO     .TXT"}));
    EXPECT_EQ(s.console.screen().rowText(5).find("ONE"), std::string::npos)
        << "no listing was drawn to be read back";
}

// Repeated refusals bring one notice in all, not one for each refused frame, and they do not stop
// the transfer: the file is still delivered once the partner accepts.
TEST(CommandSteps, APartnerThatRefusesEveryFrameIsToldOfOnce) {
    CommandStation s(app::Command::Send);
    s.write("ONE.TXT", ScriptedSender::contents(10));
    s.options.names = {"ONE.TXT"};
    ScriptedReceiver receiver(s.port);
    // The first block refused 25 times, then taken.
    receiver.script(std::vector<Bytes>(25, Bytes{protocol::kNak}));
    app::runCommandSteps(s.station, s.options, s.op);
    EXPECT_EQ(s.station.endings.files.at(0).outcome, Outcome::Delivered);
    // The exact count fails both when the hint is missing and when it is repeated; the text came
    // through the callback that CommandStation gives to op.watch.
    ASSERT_EQ(s.notices.size(), 1U);
    EXPECT_NE(s.notices.front().find("both ends must choose single file or batch"),
              std::string::npos);
}

// What a name frame's bytes make on the line, byte by byte by the rule of the menus: a name that
// is no DOS name is answered with ACK, then CAN, makes or replaces nothing anywhere (with or
// without --overwrite, with or without drive A given), and is named in words that show every
// byte it holds safely.
TEST(CommandSteps, ANameFromTheLineIsADosNameOrNothing) {
    // Each pair holds the 11 raw bytes of a name frame and a part of the message they must lead
    // to. The message shows a dot after the eighth byte, so "../ESC1.ABC" reads "../ESC1..ABC",
    // and it names the first character that is not allowed. The entry with a zero byte gives its
    // length, because the literal would otherwise end there.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"../ESC1.ABC", "the name \"../ESC1..ABC\" from the line is no DOS name: '.' is a"},
        {"/tmp/PWN.ED", "the name \"/tmp/PWN..ED\" from the line is no DOS name: '/' is a"},
        {"../VICTIM.X", "'.' is a character no DOS name holds"},
        {"/VICTIM X  ", "'/' is a character no DOS name holds"},
        {"A/B        ", "'/' is a character no DOS name holds"},
        {"A\\B     TXT", "the name \"A\\\\B     .TXT\" from the line is no DOS name: '\\\\' is"},
        {"..      ...", "'.' is a character no DOS name holds"},
        {std::string("NUL\0    TXT", 11),
         "\"NUL\\x00    .TXT\" from the line is no DOS name: "
         "'\\x00' is a character no DOS name holds"},
        {"\x1B[2JBAD TXT", "\"\\x1B[2JBAD .TXT\" from the line is no DOS name: '\\x1B' is"},
        {"\xFF\xFE\xFF\xFE\xFF\xFE\xFF\xFETXT", "'\\xFF' is a character no DOS name holds"},
        {"C:FOO   TXT", "':' is a character no DOS name holds"},
        {"        TXT", "it has no name part"},
    };
    for (const auto& [bytes, says] : names) {
        // A name frame carries exactly 11 bytes; a miscounted entry would test something other
        // than what it shows.
        ASSERT_EQ(bytes.size(), 11U) << bytes;
        for (const bool overwrite : {false, true}) {
            for (const bool driveA : {false, true}) {
                SCOPED_TRACE(app::plainName(bytes) + (overwrite ? " --overwrite" : "") +
                             (driveA ? " --drive A" : ""));
                CommandStation s(app::Command::Receive, overwrite);
                // Only the options lose the drive. The station's own Dos was built with drive A
                // and keeps it.
                if (!driveA) {
                    s.options.host.drives.clear();
                }
                s.options.names = {"*.*"};
                const Bytes victim = ScriptedSender::contents(300);
                {
                    // The file stands beside drive A's directory, just where "../VICTIM.X" would
                    // lead from inside it if the bytes were used as a path.
                    std::ofstream out(s.root / "VICTIM.X", std::ios::binary);
                    out.write(reinterpret_cast<const char*>(victim.data()),
                              static_cast<std::streamsize>(victim.size()));
                }
                // A known mode, whatever the umask, lets the later check notice a file that was
                // replaced or had its permissions changed.
                std::filesystem::permissions(
                    s.root / "VICTIM.X",
                    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
                ScriptedSender sender(s.port);
                // The second step sends nothing and only waits for the ACK. What the station sends
                // once the script is used up is collected in after, which must be a single CAN.
                sender.on(protocol::kNak, ScriptedSender::nameFrame(bytes)).on(protocol::kAck);
                app::runCommandSteps(s.station, s.options, s.op);
                EXPECT_TRUE(sender.done());
                EXPECT_EQ(sender.after, Bytes{protocol::kCan});
                // The list covers the whole root, so a file made on the drive or next to it would
                // show. Capitals sort before small letters, hence VICTIM.X before the directory.
                EXPECT_EQ(s.everything(), (std::vector<std::string>{"VICTIM.X", "a"}));
                std::ifstream in(s.root / "VICTIM.X", std::ios::binary);
                EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), victim);
                EXPECT_EQ(std::filesystem::status(s.root / "VICTIM.X").permissions(),
                          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
                ASSERT_EQ(s.station.endings.files.size(), 1U);
                const auto& ending = s.station.endings.files.front();
                EXPECT_EQ(ending.outcome, Outcome::FileError);
                EXPECT_EQ(ending.errorCode, 64);
                EXPECT_TRUE(ending.name.empty()) << "nothing named for the leftovers to remove";
                std::string line = app::finishedText(ending, false, {}, std::nullopt, 0);
                // Wrapped at words: read as the one line it is.
                for (auto at = line.find("\n  "); at != std::string::npos; at = line.find("\n  ")) {
                    // Each pass turns one break of three characters into a space, so the search
                    // from the start ends when no break is left.
                    line.replace(at, 3, " ");
                }
                EXPECT_NE(line.find(says), std::string::npos) << line;
                // Printable ASCII only. A raw 0xFF fails whether char is signed or not: it is
                // either negative, below 0x20, or 255, above 0x7E.
                EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
                    return c >= 0x20 && c < 0x7F;
                })) << line;
                EXPECT_EQ(app::exitStatusOf(s.station.endings.files, false), app::kFileFailure);
            }
        }
    }
}

// A link or a FIFO standing at the arriving name is never written through, nor waited on, with
// or without --overwrite: the file layer's error 72, with the real cause in words.
TEST(CommandSteps, ALinkOrAFifoAtTheNameIsNamedAsWhatItIs) {
    // HOSTPATH is a marker and not a name: it is replaced below by the full path of hostName,
    // whose small letters must come back unchanged in the message.
    struct Case {
        std::string entry;
        std::string hostName;
        bool link;
    };
    for (const Case& c : {Case{"*.*", "DATA.TXT", true}, Case{"*.*", "DATA.TXT", false},
                          Case{"DATA.TXT", "DATA.TXT", true}, Case{"DATA.TXT", "DATA.TXT", false},
                          Case{"HOSTPATH", "data.txt", true}}) {
        for (const bool overwrite : {false, true}) {
            const std::string label =
                c.entry + (c.link ? " link" : " FIFO") + (overwrite ? " --overwrite" : "");
            SCOPED_TRACE(label);
            CommandStation s(app::Command::Receive, overwrite);
            const Bytes target = ScriptedSender::contents(200);
            {
                std::ofstream out(s.root / "target", std::ios::binary);
                out.write(reinterpret_cast<const char*>(target.data()),
                          static_cast<std::streamsize>(target.size()));
            }
            if (c.link) {
                // A link's relative target counts from the directory that holds the link, so
                // "../target" inside drive A means the file in the root.
                std::filesystem::create_symlink("../target", s.driveA / c.hostName);
            } else {
                // Nobody opens the other end of this FIFO, so a plain blocking open for writing
                // would wait for ever and the test would hang.
                ASSERT_EQ(::mkfifo(s.path(c.hostName).c_str(), 0600), 0);
            }
            s.options.names = {c.entry == "HOSTPATH" ? s.path(c.hostName) : c.entry};
            ScriptedSender sender(s.port);
            // In a batch the name is acknowledged before the file is looked at, so the CAN follows
            // an ACK. A single file is refused with an empty script, and the CAN is all that is
            // sent.
            if (c.entry == "*.*") {
                sender.on(protocol::kNak, ScriptedSender::nameFrame("DATA    TXT"))
                    .on(protocol::kAck);
            }
            app::runCommandSteps(s.station, s.options, s.op);
            EXPECT_TRUE(sender.done());
            EXPECT_EQ(sender.after, Bytes{protocol::kCan});
            std::ifstream in(s.root / "target", std::ios::binary);
            EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), target);
            // symlink_status looks at the entry itself; status would follow the link and report
            // the plain file behind it.
            const auto standing = std::filesystem::symlink_status(s.driveA / c.hostName).type();
            EXPECT_EQ(standing, c.link ? std::filesystem::file_type::symlink
                                       : std::filesystem::file_type::fifo);
            ASSERT_EQ(s.station.endings.files.size(), 1U);
            // For the first case the whole text is "DATA.TXT is a symbolic link, not a plain file
            // (error 72)".
            EXPECT_EQ(
                app::finishedText(s.station.endings.files.front(), false, {}, std::nullopt, 0),
                c.hostName + " is " + (c.link ? "a symbolic link" : "a FIFO") +
                    ", not a plain file (error 72)");
        }
    }
}

// A file deleted, or renamed and another put in its place, while it arrives is not reported
// received: the file written is not the one under its name at the end.
TEST(CommandSteps, AFileGoneFromItsNameWhileItArrivesIsNoDelivery) {
    for (const std::string entry : {"DATA.TXT", "*.*"}) {
        for (const bool renamed : {false, true}) {
            SCOPED_TRACE(entry + (renamed ? " renamed" : " deleted"));
            CommandStation s(app::Command::Receive);
            s.options.names = {entry};
            // Three blocks' worth of contents, of which the script sends two. The EOT after them
            // ends the file properly for the receiver, so its outcome depends only on what happens
            // to the name.
            const Bytes contents = ScriptedSender::contents(300);
            ScriptedSender sender(s.port);
            if (entry == "*.*") {
                sender.on(protocol::kNak, ScriptedSender::nameFrame("DATA    TXT"))
                    .on(protocol::kAck);
            }
            // The change to the drive stands between the second block and the EOT, while the file
            // is still being received. It is already under its own name by then, or the rename
            // would throw. The EOT is still answered with ACK, so the partner sees a normal end
            // and only the station's ending tells of the loss.
            sender
                .on(protocol::kNak, ScriptedSender::block(1, ScriptedSender::blockOf(contents, 1)))
                .on(protocol::kAck, ScriptedSender::block(2, ScriptedSender::blockOf(contents, 2)))
                .look([&] {
                    if (renamed) {
                        // With another file put in its place the name exists again, so a check for
                        // mere existence would pass; the receive has to notice that it is not the
                        // file it wrote.
                        std::filesystem::rename(s.driveA / "DATA.TXT", s.driveA / "OTHER.TXT");
                        s.write("DATA.TXT", {1, 2, 3});
                    } else {
                        std::filesystem::remove(s.driveA / "DATA.TXT");
                    }
                })
                .on(protocol::kAck, {protocol::kEot})
                .on(protocol::kAck);
            // A displaced file does not break off the batch: the station goes on and takes the
            // partner's end of batch.
            if (entry == "*.*") {
                sender.endOfBatch();
            }
            app::runCommandSteps(s.station, s.options, s.op);
            EXPECT_TRUE(sender.done());
            ASSERT_EQ(s.station.endings.files.size(), 1U);
            const auto& ending = s.station.endings.files.front();
            EXPECT_EQ(ending.outcome, Outcome::Displaced);
            EXPECT_EQ(app::exitStatusOf(s.station.endings.files, false), app::kFileFailure);
            if (renamed) {
                // The file that took the name belongs to someone else and must not be removed or
                // altered when the receive ends in failure.
                EXPECT_EQ(s.read("DATA.TXT"), (Bytes{1, 2, 3}));
            }
        }
    }
}

}  // namespace
