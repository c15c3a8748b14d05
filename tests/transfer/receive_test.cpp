/*
 * Runs the whole receive operation against a scripted keyboard, a scripted sender and two
 * temporary drive directories, then checks the screen, the bytes sent and the files left behind.
 * Keys and sender steps are queued first, since run() works through them before it returns. A key
 * may carry a condition that holds it back until the screen or the line has reached some state,
 * and that is how the tests pin down the order of questions. At the end, scriptDone() and
 * sender.done() show that neither script stopped halfway.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "receive_station.h"

namespace {

using namespace receive_testing;
using protocol::kAck;
using protocol::kCan;
using protocol::kNak;

// A blank entry leaves the operation, but only after the heading is drawn and the line is set up
// for the chosen machine.
TEST(ReceiveOperation, EmptyEntryReturnsWithNothingSent) {
    struct Case {
        int machine;
        std::string heading;
        std::uint8_t divisorLow, divisorHigh;  // of the machine's line speed
    };
    // With the PC UART's base rate of 115200, divisor 0x0180 = 384 is 300 bit/s, 0x000C = 12 is
    // 9600, 0x0060 = 96 is 1200 and 0x0900 = 2304 is 50.
    const std::vector<Case> cases = {
        {1, "Receive file from KAL TAMBREL", 0x80, 0x01},
        {2, "Receive file from KAL VOLANT 1", 0x0C, 0x00},
        {3, "Receive file from IBM PC", 0x60, 0x00},
        {4, "Receive file from APPLE ][/][e", 0x00, 0x09},
    };
    for (const auto& c : cases) {
        for (const std::string entry : {"", "   "}) {
            ReceiveStation r;
            // Four different speeds, so that a divisor taken from another machine's entry would
            // show.
            r.station.speeds = {5, 10, 7, 1};
            r.station.machine = c.machine;
            r.type(entry);
            r.run();
            EXPECT_TRUE(r.f.port.sent.empty());
            EXPECT_EQ(r.row(4), c.heading);
            EXPECT_EQ(r.row(6), kQuestion);
            EXPECT_EQ(r.f.port.divisorLow, c.divisorLow) << c.machine;
            EXPECT_EQ(r.f.port.divisorHigh, c.divisorHigh) << c.machine;
            EXPECT_EQ(r.lineSetups(), 1);
            // The two drive directories are the only entries, so no file was created.
            EXPECT_TRUE(r.everything() == (std::vector<std::string>{"a", "b"}));
        }
    }
}

TEST(ReceiveOperation, PlainNameOfANewFileReceivesAtOnce) {
    ReceiveStation r;
    const Bytes contents = ScriptedSender::contents(300);
    r.type("DATA.TXT");
    r.sender.file(contents);
    r.run();
    EXPECT_TRUE(r.sender.done());
    EXPECT_TRUE(r.sender.after.empty());
    // Files grow to whole blocks: 300 bytes become (300 + 127) / 128 = 3 blocks, 384 bytes, the
    // last 84 of them zero.
    EXPECT_EQ(r.read(r.a / "DATA.TXT"), wholeBlocks(contents));
    EXPECT_EQ(r.row(4), "Receive file from KAL TAMBREL");
    EXPECT_EQ(r.row(20), "File DATA.TXT received");
    EXPECT_TRUE(r.f.terminal.scriptDone());
}

TEST(ReceiveOperation, ExistingFileIsAskedAboutOnRowNine) {
    const std::string question = "File B:DATA.TXT already exists - overwrite (Y/N):";
    struct Case {
        char answer;
        bool replaced;
    };
    for (const Case c : {Case{'Y', true}, Case{'y', true}, Case{'N', false}, Case{'n', false}}) {
        ReceiveStation r;
        // The old file is longer than the new one, 1000 bytes against 256 after padding, so any
        // old bytes left behind the new ones would fail the comparison.
        const Bytes old = ScriptedSender::contents(1000);
        const Bytes contents = ScriptedSender::contents(130);
        r.write(r.b / "DATA.TXT", old);
        r.type("B:DATA.TXT");
        // X is no answer: it must ring the bell and leave the question open. The real answer waits
        // for that one bell, which proves that X was refused and not taken as a yes or no.
        r.press('X', [&] { return r.row(9) == question && r.row(7).empty() && r.row(8).empty(); });
        r.press(c.answer, [&] { return r.f.console.screen().bells() == 1; });
        if (c.replaced) {
            r.sender.file(contents);
        } else {
            // After a no the receive screen starts over. The question alone would also match its
            // first showing, so the second line set-up is what tells the two apart. The empty line
            // then ends the operation.
            r.type("", [&] { return r.lineSetups() == 2 && r.row(6) == kQuestion; });
        }
        r.run();
        EXPECT_TRUE(r.f.terminal.scriptDone()) << c.answer;
        EXPECT_TRUE(r.sender.done()) << c.answer;
        EXPECT_EQ(r.read(r.b / "DATA.TXT"), c.replaced ? wholeBlocks(contents) : old) << c.answer;
        if (!c.replaced) {
            // A refused single file is settled before the line is used, so the partner hears
            // nothing, not even CAN.
            EXPECT_TRUE(r.f.port.sent.empty());
        }
    }
}

TEST(ReceiveOperation, QuestionMarkShowsTheDirectoryThenTheScreenAgain) {
    ReceiveStation r;
    r.write(r.a / "README", {1, 2, 3});
    r.type("?");
    r.press('a', [&] { return r.row(6) == "Enter Drive Letter(A - B):"; });
    r.press('x', [&] { return r.row(8) == "README"; });
    r.press(static_cast<char>(console::kEnter));
    // An empty line is just its Enter key, and that key carries the condition: the screen must
    // have been set up anew before it is pressed.
    r.type("", [&] { return r.lineSetups() == 2 && r.row(6) == kQuestion; });
    r.run();
    EXPECT_TRUE(r.f.terminal.scriptDone());
    EXPECT_EQ(r.row(4), "Receive file from KAL TAMBREL");
    EXPECT_TRUE(r.f.port.sent.empty());
}

// A wildcard makes the entry a batch pattern, and these have no dot or nothing before it. Unlike a
// declined overwrite, the error asks again on the same screen: CAN goes out and the line is not
// set up a second time, so the key waits for the CAN and not for a set-up count.
TEST(ReceiveOperation, BatchEntryWithoutAUsableDotIsRefused) {
    for (const std::string entry : {"*", ".*", "B:*", "B:.*", "A?"}) {
        ReceiveStation r;
        r.type(entry);
        r.type("", r.askedAgainAfterCan());
        r.run();
        EXPECT_TRUE(r.f.terminal.scriptDone()) << entry;
        // Row 6 holds the question again by the end, so the error is looked up among the earlier
        // showings of that row.
        EXPECT_TRUE(r.shown("ERROR : INVALID FILENAME SPECIFIED")) << entry;
        EXPECT_EQ(r.f.port.sent, Bytes{kCan}) << entry;
        EXPECT_EQ(r.row(4), "Receive file from KAL TAMBREL") << entry;
        EXPECT_EQ(r.lineSetups(), 1) << entry;
    }
}

TEST(ReceiveOperation, BatchStoresEachFileUnderItsPatternedName) {
    struct Case {
        std::string entry;
        std::string nameBytes;
        std::filesystem::path stored;
    };
    // Wildcards take characters from the arriving name by position, the rest comes from the
    // pattern. A?C.TXT with PROG.BAS keeps only the R and gives ARC.TXT; X*.* with DATA.TXT
    // replaces the D and gives XATA.TXT; a pattern with nothing after the dot drops the extension.
    const std::vector<Case> cases = {
        {"B:*.*", "DATA    TXT", "b/DATA.TXT"},  {"*.*", "README     ", "a/README"},
        {"A?C.TXT", "PROG    BAS", "a/ARC.TXT"}, {"*.", "PROG    BAS", "a/PROG"},
        {"b:X*.*", "DATA    TXT", "b/XATA.TXT"},
    };
    for (const auto& c : cases) {
        ReceiveStation r;
        const Bytes contents = ScriptedSender::contents(260);
        r.type(c.entry);
        r.sender.namedFile(c.nameBytes, contents).endOfBatch();
        r.run();
        EXPECT_TRUE(r.sender.done()) << c.entry;
        EXPECT_TRUE(r.sender.after.empty()) << c.entry;
        EXPECT_EQ(r.read(r.root / c.stored), wholeBlocks(contents)) << c.entry;
        // The directories a and b and the one stored file.
        EXPECT_EQ(r.everything().size(), 3u) << c.entry;
    }
}

TEST(ReceiveOperation, BatchOfTwoFilesThenTheEnd) {
    ReceiveStation r;
    const Bytes one = ScriptedSender::contents(10);
    const Bytes two = ScriptedSender::contents(1000);
    r.type("*.*");
    r.sender.namedFile("ONE     DAT", one).namedFile("TWO     DAT", two).endOfBatch();
    r.run();
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(r.read(r.a / "ONE.DAT"), wholeBlocks(one));
    EXPECT_EQ(r.read(r.a / "TWO.DAT"), wholeBlocks(two));
    EXPECT_EQ(r.row(4), "Receive file from KAL TAMBREL");
    // The batch ends while the station waits for a third name, so that message is the last on row
    // 6.
    EXPECT_EQ(r.row(6), "Waiting for filename .....");
}

// A batch whose first name frame names an existing A:DATA.TXT.
struct BatchOverExistingFile : ReceiveStation {
    const Bytes old = ScriptedSender::contents(1000);
    const Bytes contents = ScriptedSender::contents(200);
    const std::string question = "File DATA    .TXT already exists - overwrite (Y/N) :";

    // The sender offers the name on the station's NAK and expects an ACK. Each test adds to this
    // script what follows its own answer.
    BatchOverExistingFile() {
        write(a / "DATA.TXT", old);
        type("*.*");
        sender.on(kNak, ScriptedSender::nameFrame("DATA    TXT")).on(kAck);
    }
    std::function<bool()> asked() {
        return [this] { return row(6) == question; };
    }
    // The wording is singular, "file" and not "file(s)", so this cannot match the first question
    // of the receive screen. The returned function keeps a pointer to the fixture and must not
    // outlive it.
    std::function<bool()> replacementAsked(int atRow) {
        return [this, atRow] { return row(atRow) == "Enter name for receive file: ?"; };
    }
};

TEST(ReceiveOperation, BatchOverwriteQuestionHasABlankBeforeItsColon) {
    for (char answer : {'Y', 'y'}) {
        BatchOverExistingFile r;
        r.press('Q', r.asked());
        // The bell shows that Q was turned down and the question still stands.
        r.press(answer, [&] { return r.f.console.screen().bells() == 1; });
        r.sender.file(r.contents).endOfBatch();
        r.run();
        EXPECT_TRUE(r.f.terminal.scriptDone());
        EXPECT_TRUE(r.sender.done());
        EXPECT_EQ(r.read(r.a / "DATA.TXT"), wholeBlocks(r.contents));
    }
}

// The typed name counts as it is, drive included, although the batch pattern names no drive. No
// overwrite question is scripted for an existing B:NEW.TXT: its 5000 bytes are replaced by the 256
// received.
TEST(ReceiveOperation, ReplacementNameIsUsedAsTypedAndStartsEmpty) {
    for (bool replacementExists : {false, true}) {
        BatchOverExistingFile r;
        if (replacementExists) {
            r.write(r.b / "NEW.TXT", ScriptedSender::contents(5000));
        }
        r.press('n', r.asked());
        r.type("B:NEW.TXT", r.replacementAsked(7));
        // The look step checks row 20 between the file and the end of the batch, while the message
        // for this file is up.
        r.sender.file(r.contents)
            .look([&] { EXPECT_EQ(r.row(20), "File B:NEW.TXT received"); })
            .endOfBatch();
        r.run();
        EXPECT_TRUE(r.sender.done());
        EXPECT_EQ(r.read(r.b / "NEW.TXT"), wholeBlocks(r.contents));
        EXPECT_EQ(r.read(r.a / "DATA.TXT"), r.old);
    }
}

TEST(ReceiveOperation, EmptyReplacementNameEndsLikeEscape) {
    BatchOverExistingFile r;
    r.press('N', r.asked());
    r.type("", r.replacementAsked(7));
    r.run();
    EXPECT_TRUE(r.sender.done());
    // The name was already acknowledged, so the partner has to be told with a CAN that no file
    // will be taken.
    EXPECT_EQ(r.sender.after, Bytes{kCan});
    EXPECT_EQ(r.row(20), "Local ABORT detected");
    EXPECT_EQ(r.read(r.a / "DATA.TXT"), r.old);
    EXPECT_EQ(r.everything(), (std::vector<std::string>{"a", "a/DATA.TXT", "b"}));
}

TEST(ReceiveOperation, QuestionMarkForAReplacementAsksAgainOnRowSeven) {
    BatchOverExistingFile r;
    r.press('N', r.asked());
    r.type("?", r.replacementAsked(7));
    // Enter without a drive letter leaves the directory question.
    r.press(static_cast<char>(console::kEnter),
            [&] { return r.row(6) == "Enter Drive Letter(A - B):"; });
    // The question comes back on row 7 of a cleared screen: the title is on row 1, but heading and
    // row 6 stay empty, unlike after a question mark at the first prompt.
    r.type("OTHER", [&] {
        return r.replacementAsked(7)() && r.row(4).empty() && r.row(6).empty() &&
               r.row(1).find("TAVREN FILE TRANSFER SYSTEM") != std::string::npos;
    });
    r.sender.file(r.contents).endOfBatch();
    r.run();
    EXPECT_TRUE(r.sender.done());
    EXPECT_EQ(r.read(r.a / "OTHER"), wholeBlocks(r.contents));
}

TEST(ReceiveOperation, HostileNameFromTheLineTouchesNothing) {
    // Path separators, drive letters, wildcards, control bytes, blanks inside a name and an empty
    // stem. The NUL case passes its length, since a plain literal would end at the NUL, and \x02
    // stands in a literal of its own because the hex digits of BAD would otherwise join the
    // escape.
    const std::vector<std::string> names = {
        std::string("../x       "),
        std::string("..      ..."),
        std::string("A/B        "),
        std::string("A\\B     TXT"),
        std::string("C:FOO   TXT"),
        std::string("B:FOO   TXT"),
        std::string("\x01\x02"
                    "BAD   TXT"),
        std::string("NUL\0    TXT", 11),
        std::string("        TXT"),
        std::string("*       TXT"),
        std::string("A B     TXT"),
        std::string("DATA    T\nT"),
        std::string("\xE9T\xC9     TXT"),
        std::string("/ETC/PASSWD"),
        std::string("/       TXT"),
        std::string("..\\..\\X.BAT"),
        std::string("\x1B[2JBAD TXT"),
        std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"),
    };
    for (const auto& name : names) {
        // The name field of the frame has exactly eleven bytes, so a miscounted literal would test
        // something other than what it shows.
        ASSERT_EQ(name.size(), 11u) << name;
        for (const std::string entry : {"*.*", "B:*.*"}) {
            SCOPED_TRACE(entry + " " + name);
            ReceiveStation r;
            // This file lies beside the drive directories, just where "../x" leads from either of
            // them.
            r.write(r.root / "x", {9});
            r.type(entry);
            r.sender.on(kNak, ScriptedSender::nameFrame(name)).on(kAck);
            r.type("", [&] { return r.lineSetups() == 2 && r.row(6) == kQuestion; });
            r.run();
            EXPECT_TRUE(r.f.terminal.scriptDone()) << entry << " " << name;
            EXPECT_TRUE(r.sender.done());
            EXPECT_EQ(r.sender.after, Bytes{kCan}) << name;
            EXPECT_TRUE(r.shown("ERROR : INVALID FILENAME")) << entry << " " << name;
            // The listing covers the whole root, so a file created outside the chosen drive would
            // show as well.
            EXPECT_EQ(r.everything(), (std::vector<std::string>{"a", "b", "x"})) << name;
            EXPECT_EQ(r.read(r.root / "x"), Bytes{9});
        }
    }
}

// A link or a FIFO standing at the arriving name, in a batch or as the typed name: the file is
// not written through the link nor waited on; the report is the disk media error's, as ever.
TEST(ReceiveOperation, ALinkOrAFifoAtTheNameIsNeverWrittenThrough) {
    for (const std::string entry : {"*.*", "DATA.TXT"}) {
        for (const bool link : {true, false}) {
            SCOPED_TRACE(entry + (link ? " link" : " FIFO"));
            ReceiveStation r;
            r.write(r.root / "x", {9});
            if (link) {
                // The target is relative to the directory of the link, so it leads from drive A to
                // the file x in the root.
                std::filesystem::create_symlink("../x", r.a / "DATA.TXT");
            } else {
                // An ordinary open of a FIFO can block until the other end is opened, and the test
                // would then hang instead of failing.
                ASSERT_EQ(::mkfifo((r.a / "DATA.TXT").c_str(), 0600), 0);
            }
            r.type(entry);
            if (entry == "*.*") {
                r.sender.on(kNak, ScriptedSender::nameFrame("DATA    TXT")).on(kAck);
            }
            // The sent bytes tell this question from the first one, which appears before anything
            // has gone out.
            r.type("", [&] { return r.row(6) == kQuestion && !r.f.port.sent.empty(); });
            r.run();
            EXPECT_TRUE(r.f.terminal.scriptDone());
            EXPECT_TRUE(r.sender.done());
            EXPECT_EQ(r.sender.after, Bytes{kCan});
            EXPECT_TRUE(r.shown("ERROR : DISK MEDIA ERROR"));
            EXPECT_EQ(r.read(r.root / "x"), Bytes{9});
            // symlink_status looks at the entry itself and does not follow it, so this shows that
            // the link or FIFO still stands there.
            EXPECT_EQ(
                std::filesystem::symlink_status(r.a / "DATA.TXT").type(),
                link ? std::filesystem::file_type::symlink : std::filesystem::file_type::fifo);
        }
    }
}

// Host files whose names differ only in case: the overwrite replaces exactly the file of the
// spelling given (or, when there is none of that spelling, makes one), starting empty; the
// other spellings keep their bytes.
TEST(ReceiveOperation, OverwriteTouchesOnlyTheFileOfTheGivenSpelling) {
    struct Case {
        const char* what;
        std::string entry;                  // typed; "*.*" receives DATA    TXT from the line
        std::vector<std::string> existing;  // host names in drive A, each with old bytes
        std::string stored;                 // where the blocks must end up
        std::vector<std::string> kept;      // host names that keep their old bytes
    };
    // Needs a case-sensitive host file system, where the two spellings are two files. When only
    // data.txt exists and DATA.TXT is typed, kept is empty: the old file still raises the
    // question, and after a yes DATA.TXT stands alone.
    const std::vector<Case> cases = {
        {"single file, both spellings",
         "DATA.TXT",
         {"DATA.TXT", "data.txt"},
         "DATA.TXT",
         {"data.txt"}},
        {"single file, the other spelling typed",
         "data.txt",
         {"DATA.TXT", "data.txt"},
         "data.txt",
         {"DATA.TXT"}},
        {"single file, only another spelling", "DATA.TXT", {"data.txt"}, "DATA.TXT", {}},
        {"batch, both spellings", "*.*", {"DATA.TXT", "data.txt"}, "DATA.TXT", {"data.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiveStation r;
        const Bytes old = ScriptedSender::contents(1000);
        const Bytes contents = ScriptedSender::contents(200);
        for (const auto& name : c.existing) {
            r.write(r.a / name, old);
        }
        r.type(c.entry);
        const bool batch = c.entry == "*.*";
        if (batch) {
            r.sender.on(kNak, ScriptedSender::nameFrame("DATA    TXT")).on(kAck);
        }
        // The batch question stands on row 6, that for a typed name on row 9.
        r.press('Y', [&] { return r.row(batch ? 6 : 9).find("overwrite") != std::string::npos; });
        r.sender.file(contents);
        if (batch) {
            r.sender.endOfBatch();
        }
        r.run();
        EXPECT_TRUE(r.f.terminal.scriptDone());
        EXPECT_TRUE(r.sender.done());
        EXPECT_EQ(r.read(r.a / c.stored), wholeBlocks(contents));
        std::vector<std::string> expected = {"a", "a/" + c.stored, "b"};
        for (const auto& name : c.kept) {
            EXPECT_EQ(r.read(r.a / name), old) << name;
            expected.push_back("a/" + name);
        }
        // everything() lists in name order, whereas this list has the stored file first. With
        // data.txt stored and DATA.TXT kept, the two are the wrong way round until sorted.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(r.everything(), expected);
    }
}

}  // namespace
