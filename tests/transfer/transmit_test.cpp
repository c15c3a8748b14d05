/*
 * Runs transmitOperation() from the transmit question to its return, with queued keys on one side
 * and a receiver that records frames on the other. TransmitStation joins the two: tests write
 * files and queue keys first, then make the call that consumes them, and afterwards compare the
 * screen, the bell count and the frames. Screens that are gone by the end are copied on the way,
 * through pressWhen() or the terminal's onShow hook.
 */
#include "transfer/transmit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/key.h"
#include "files/error.h"
#include "protocol/control.h"
#include "protocol/progress.h"
#include "support/scripted_receiver.h"
#include "support/station_fixture.h"
#include "support/wire.h"

using ::testing::StartsWith;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<std::string>;
using protocol::kCan;
using protocol::kEot;
using testing_support::ScriptedReceiver;

const console::Key kEnterKey{console::kEnter, 0};

// One station at the transmit question of machine 1, with a willing receiver on the line.
struct TransmitStation {
    testing_support::StationFixture f;
    ScriptedReceiver receiver{f.port};

    TransmitStation() { f.station.machine = 1; }

    // Terminal rows count from 1 but the vector from 0, so row 6 is screen()[5]; the fixed indexes
    // in the tests below are one less than the row they check.
    Rows screen() const {
        Rows rows;
        for (int r = 1; r <= console::kRows; ++r) {
            rows.push_back(f.row(r));
        }
        return rows;
    }

    bool showing(int row, const std::string& text) const { return f.row(row).rfind(text, 0) == 0; }

    // Presses the key once `row` begins with `text`, keeping the screen of that moment.
    void pressWhen(console::Key key, int row, std::string text, Rows& seen) {
        // The condition runs later, inside transmitOperation(), so it owns its copy of text but
        // writes through the reference to seen, which must outlive that call. If seen is still
        // empty afterwards, the condition was not met.
        f.terminal.press(key, [this, row, text = std::move(text), &seen] {
            if (!showing(row, text)) {
                return false;
            }
            seen = screen();
            return true;
        });
    }

    // The names of the name frames sent, in order.
    std::vector<std::string> namesSent() const {
        std::vector<std::string> names;
        for (const auto& frame : receiver.frames) {
            // Name frames are picked out by length alone: full blocks take 133 bytes, the end of a
            // batch 3, and EOT or CAN 1.
            if (frame.size() == 15) {
                names.push_back(testing_support::nameInFrame(frame));
            }
        }
        return names;
    }
};

// GoogleTest builds a new object for each TEST_F, so these tests share no disk or screen. The
// TransmitCases tests loop over tables and build a TransmitStation per case to the same effect.
struct TransmitTest : ::testing::Test, TransmitStation {};

TEST_F(TransmitTest, EmptyEntryReturnsWithoutATransfer) {
    // Blanks alone count as an empty entry.
    for (const char* entry : {"", "   "}) {
        f.terminal.typeLine(entry);
        transfer::transmitOperation(f.station);
        EXPECT_TRUE(f.port.sent.empty());
        EXPECT_THAT(f.row(4), StartsWith("Transmit file to KAL TAMBREL "));
        EXPECT_TRUE(showing(6, "Enter name of file(s) to transmit: ? "));
    }
}

TEST_F(TransmitTest, PlainNameIsASingleFileUnderTheTypedName) {
    f.station.machine = 3;
    f.driveA.write("ONE.DAT", Bytes{0x41});
    f.terminal.typeLine("a:one.dat");
    transfer::transmitOperation(f.station);

    // A block and an EOT: a plain name sends no name frame, unlike a pattern or a list. The file
    // is found although typed in lower case, and the screen keeps the typed spelling.
    ASSERT_EQ(receiver.frames.size(), 2U);
    EXPECT_EQ(receiver.frames[0][0], protocol::kSoh);
    EXPECT_EQ(receiver.frames[1], Bytes{kEot});
    EXPECT_TRUE(showing(6, "Transmitting file a:one.dat to IBM PC "));
    EXPECT_TRUE(showing(20, "File a:one.dat transmitted "));
}

TEST(TransmitCases, PatternListingIsConfirmedAndReadBackFromTheScreen) {
    struct Case {
        int files;
        Rows listing;  // rows 5 on, up to the question
        int questionRow;
    };
    const std::string six =
        "F1      .TXT F2      .TXT F3      .TXT F4      .TXT F5      .TXT "
        "F6      .TXT";
    // An entry takes 13 columns with its blank, so six fill 78 of the 80 and the seventh starts a
    // new row. With one blank row after the listing, the question lands on row 7 for six files and
    // on row 8 for seven.
    const std::vector<Case> cases = {
        {6, {six, ""}, 7},
        {7, {six, "F7      .TXT", ""}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        TransmitStation t;
        for (int i = 1; i <= c.files; ++i) {
            t.f.driveA.write("F" + std::to_string(i) + ".TXT", Bytes{std::uint8_t(i)});
        }
        t.f.driveA.write("OTHER.DAT", Bytes{1});
        Rows atQuestion;
        t.f.terminal.typeLine("A:*.TXT");
        // x is neither answer: it must leave the question standing without a bell, and the y after
        // it is then taken, in lower case as well.
        t.pressWhen(console::charKey('x'), c.questionRow,
                    "Is this selection correct(Y/N): ", atQuestion);
        t.f.terminal.press('y');
        transfer::transmitOperation(t.f.station);

        ASSERT_FALSE(atQuestion.empty());
        EXPECT_THAT(atQuestion[2], StartsWith("The following files have been selected:"));
        EXPECT_EQ(atQuestion[3], std::string(80, ' '));
        for (std::size_t i = 0; i < c.listing.size(); ++i) {
            std::string expected = c.listing[i];
            expected.resize(80, ' ');
            EXPECT_EQ(atQuestion[4 + i], expected) << "row " << 5 + i;
        }
        std::vector<std::string> expectedNames;
        for (int i = 1; i <= c.files; ++i) {
            // Names in the frames come without the drive, while the progress line on row 6 keeps
            // the A: of the pattern.
            expectedNames.push_back("F" + std::to_string(i) + "      .TXT");
        }
        EXPECT_EQ(t.namesSent(), expectedNames);
        EXPECT_TRUE(t.showing(
            6, "Transmitting file A:F" + std::to_string(c.files) + "      .TXT to KAL TAMBREL "));
        EXPECT_EQ(t.receiver.frames.back(), (Bytes{0x02, 0x25, 0x04}));
        EXPECT_EQ(t.f.console.screen().bells(), 0);
    }
}

TEST_F(TransmitTest, PatternOfMoreThanAHundredNamesOffersTheFirstHundred) {
    for (int i = 1; i <= 200; ++i) {
        // Padding to three digits makes name order and number order agree, so the first hundred
        // are N001 to N100.
        f.driveA.write("N" +
                           std::string(i < 10    ? "00"
                                       : i < 100 ? "0"
                                                 : "") +
                           std::to_string(i) + ".TXT",
                       Bytes{});
    }
    Rows atQuestion;
    f.terminal.typeLine("*.TXT");
    pressWhen(console::charKey('Y'), 23, "Is this selection correct(Y/N): ", atQuestion);
    transfer::transmitOperation(f.station);

    ASSERT_FALSE(atQuestion.empty());
    // A hundred names at six a row fill rows 5 to 20 with 96 and leave four for row 21, which take
    // 52 columns. Row 22 stays blank and the question follows on row 23.
    EXPECT_THAT(atQuestion[20], StartsWith("N097    .TXT N098    .TXT N099    .TXT N100    .TXT "));
    EXPECT_EQ(atQuestion[20].substr(52), std::string(28, ' '));
    EXPECT_EQ(atQuestion[21], std::string(80, ' '));
    const auto names = namesSent();
    ASSERT_EQ(names.size(), 100U);
    EXPECT_EQ(names.front(), "N001    .TXT");
    EXPECT_EQ(names.back(), "N100    .TXT");
}

TEST(TransmitCases, RefusedOrFailedListingStartsTheTransmitScreenOver) {
    struct Case {
        const char* pattern;
        const char* answer;      // nullptr: the listing fails
        const char* listingRow;  // what row 6 shows when the listing fails
    };
    const std::vector<Case> cases = {
        {"*.TXT", "n", nullptr},
        {"*.XYZ", nullptr, "No files matching ...."},
        {"C:*.*", nullptr, "Disk I/O Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        TransmitStation t;
        t.f.driveA.write("ONE.TXT", Bytes{1});
        Rows shownAtPause;
        t.f.terminal.onShow = [&](const console::Screen& s) {
            if (c.listingRow != nullptr && s.rowText(6).rfind(c.listingRow, 0) == 0) {
                shownAtPause = t.screen();
            }
        };
        t.f.terminal.typeLine(c.pattern);
        if (c.answer != nullptr) {
            t.f.terminal.press('q');
            t.f.terminal.press(*c.answer);
        }
        Rows second;
        // Queued behind the pattern, this Enter meets the question when it is asked again; the
        // empty entry ends the operation.
        t.pressWhen(kEnterKey, 6, "Enter name of file(s) to transmit: ", second);
        transfer::transmitOperation(t.f.station);

        ASSERT_FALSE(second.empty());
        // The question text is 35 characters long, so the rest of the row has to be the question
        // mark and blanks, with nothing left of the pattern typed before.
        EXPECT_EQ(second[5].substr(35), "? " + std::string(43, ' '));
        for (int r = 7; r <= 25; ++r) {
            EXPECT_EQ(second[static_cast<std::size_t>(r - 1)], std::string(80, ' ')) << r;
        }
        EXPECT_TRUE(t.f.port.sent.empty());
        if (c.listingRow != nullptr) {
            ASSERT_FALSE(shownAtPause.empty());
            EXPECT_THAT(shownAtPause[2], StartsWith("The following files have been selected:"));
            EXPECT_EQ(shownAtPause[4], std::string(80, ' '));
            EXPECT_EQ(t.f.console.screen().bells(), 1);
        } else {
            EXPECT_EQ(t.f.console.screen().bells(), 0);
        }
    }
}

TEST_F(TransmitTest, QuestionMarkShowsTheDirectoryThenTheQuestionAgain) {
    Rows atDrivePrompt;
    Rows second;
    f.terminal.typeLine(" ? ");
    // Enter without a letter leaves the directory display; the second Enter, at the returned
    // question, ends the operation.
    pressWhen(kEnterKey, 6, "Enter Drive Letter(A - B): ", atDrivePrompt);
    pressWhen(kEnterKey, 6, "Enter name of file(s) to transmit: ", second);
    transfer::transmitOperation(f.station);

    ASSERT_FALSE(atDrivePrompt.empty());
    EXPECT_THAT(atDrivePrompt[3], StartsWith("IBM Personal Computer Directory Display"));
    ASSERT_FALSE(second.empty());
    EXPECT_THAT(second[3], StartsWith("Transmit file to KAL TAMBREL "));
}

TEST_F(TransmitTest, ListFileBatchSkipsAMissingEntry) {
    f.driveA.write("ONE.TXT", Bytes{1});
    f.driveA.write("THREE.TXT", Bytes{3});
    f.driveA.write("SEND.LST", "ONE.TXT,TWO.TXT\r\nTHREE.TXT\r\n");
    Rows report;
    f.terminal.onShow = [&](const console::Screen& s) {
        // Row 6 is written over as the batch goes on, so the report is copied while it shows.
        if (s.rowText(6).rfind("ERROR : ", 0) == 0) {
            report = screen();
        }
    };
    f.terminal.typeLine("@SEND.LST");
    transfer::transmitOperation(f.station);

    ASSERT_FALSE(report.empty());
    EXPECT_THAT(report[5], StartsWith("ERROR : SPECIFIED FILE DOES NOT EXIST (TWO     .TXT) "));
    EXPECT_THAT(report[3], StartsWith("Transmit file to KAL TAMBREL "));
    EXPECT_EQ(namesSent(), (std::vector<std::string>{"ONE     .TXT", "THREE   .TXT"}));
    EXPECT_EQ(receiver.frames.back(), (Bytes{0x02, 0x25, 0x04}));
    EXPECT_EQ(f.console.screen().bells(), 1);
}

// A list written with line feeds alone, one of its items no DOS name: the others go, and that
// one is reported in its place with the line it stands on.
TEST_F(TransmitTest, ListFileItemThatIsNoNameIsReportedByItsLine) {
    f.driveA.write("ONE.TXT", Bytes{1});
    f.driveA.write("THREE.TXT", Bytes{3});
    f.driveA.write("SEND.LST", "ONE.TXT\nNINECHARS.TXT\nTHREE.TXT\n");
    Rows report;
    std::size_t namesBefore = 0;
    f.terminal.onShow = [&](const console::Screen& s) {
        // Taken at the first showing: namesBefore must count the names sent up to then, which is 1
        // when ONE.TXT has gone and THREE.TXT has not.
        if (report.empty() && s.rowText(6).rfind("ERROR : ", 0) == 0) {
            report = screen();
            namesBefore = namesSent().size();
        }
    };
    f.terminal.typeLine("@SEND.LST");
    transfer::transmitOperation(f.station);

    ASSERT_FALSE(report.empty());
    EXPECT_THAT(report[5], StartsWith("ERROR : INVALID FILENAME ON LINE 2 "));
    EXPECT_THAT(report[3], StartsWith("Transmit file to KAL TAMBREL "));
    EXPECT_EQ(namesBefore, 1u) << "reported in its place in the batch";
    EXPECT_EQ(namesSent(), (std::vector<std::string>{"ONE     .TXT", "THREE   .TXT"}));
    EXPECT_EQ(receiver.frames.back(), (Bytes{0x02, 0x25, 0x04}));
    // The item that is no name still gets its own ending between the two files, labelled with the
    // list, the line and the item as written.
    const auto& ended = f.station.endings.files;
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[1].name, "@SEND.LST line 2: NINECHARS.TXT");
    EXPECT_EQ(ended[1].outcome, protocol::Outcome::FileError);
    EXPECT_EQ(ended[1].errorCode, files::kBadFileName);
}

TEST_F(TransmitTest, CancelInTheFirstFileEndsTheBatch) {
    f.driveA.write("ONE.TXT", Bytes{1});
    f.driveA.write("TWO.TXT", Bytes{2});
    f.driveA.write("SEND.LST", "ONE.TXT,TWO.TXT");
    // The one scripted reply answers the name frame of ONE.TXT. The station sends back a CAN and
    // stops, so TWO.TXT is not even named.
    receiver.script({{kCan}});
    f.terminal.typeLine("@SEND.LST");
    transfer::transmitOperation(f.station);

    ASSERT_EQ(receiver.frames.size(), 2U);
    EXPECT_EQ(receiver.frames[1], Bytes{kCan});
    EXPECT_TRUE(showing(20, "Remote ABORT detected"));
}

TEST(TransmitCases, OpenFailuresAreReportedOnTheTransmitScreen) {
    struct Case {
        std::string entry;
        std::string message;
    };
    // C: is no drive of this station. The missing-file message repeats the entry as typed, with
    // its @ for a list, and code 62 has no text of its own, so it gets the numbered message.
    const std::vector<Case> cases = {
        {"NOPE.TXT", "SPECIFIED FILE DOES NOT EXIST (NOPE.TXT)"},
        {"@NOLIST.LST", "SPECIFIED FILE DOES NOT EXIST (@NOLIST.LST)"},
        {"@?", "INVALID FILENAME"},
        {"C:FILE.TXT", "DISK DRIVE NOT READY"},
        {"@EMPTY.LST", "ERROR # 62 HAS OCCURRED - CONSULT DOS MANUAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TransmitStation t;
        t.f.driveA.write("EMPTY.LST", "");
        t.f.driveA.write("A.TXT", Bytes{1});
        Rows report;
        t.f.terminal.onShow = [&](const console::Screen& s) {
            if (s.rowText(6).rfind("ERROR : ", 0) == 0) {
                report = t.screen();
            }
        };
        t.f.terminal.typeLine(c.entry);
        transfer::transmitOperation(t.f.station);

        ASSERT_FALSE(report.empty());
        EXPECT_THAT(report[5], StartsWith("ERROR : " + c.message + " "));
        EXPECT_THAT(report[3], StartsWith("Transmit file to KAL TAMBREL "));
        // Unlike a failed listing, a failed open does not ask again: row 6 is wiped and the
        // operation returns.
        EXPECT_EQ(t.f.row(6), std::string(80, ' '));
        EXPECT_EQ(t.f.console.screen().bells(), 1);
        EXPECT_TRUE(t.f.port.sent.empty());
    }
}

}  // namespace
