/*
 * Runs the receive operation against a disk that fails on demand and checks what the operator, the
 * partner and the drives see of it. Each table row sets a fault, scripts the sender up to the
 * frame that meets it, and types an entry. The run must then show the message, send one CAN and
 * ask again, leaving just the blocks written before the fault. A second test makes sure that a
 * name not yet on the disk is not reported as an error.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "receive_station.h"

namespace {

using namespace receive_testing;
using protocol::kAck;
using protocol::kCan;
using protocol::kEot;
using protocol::kNak;

// Four blocks of 128 bytes, one more than the longest script here sends.
const Bytes kContents = ScriptedSender::contents(512);

// Blocks count from 1, and k serves both as the number in the frame and as the choice of the data,
// so block(3) belongs at file offset 256.
Bytes block(std::size_t k) {
    return ScriptedSender::block(static_cast<std::uint8_t>(k),
                                 ScriptedSender::blockOf(kContents, k));
}

// Where naming carries on after the report.
enum class CarriesOn { QuestionOnRowSix, ReceiveScreen };

struct Case {
    const char* what;
    std::string entry;
    // May be empty, as may script; the loop tests both before the call because calling an empty
    // std::function throws.
    std::function<void(FaultyDisk&)> fault;
    std::function<void(ScriptedSender&)> script;  // up to the frame the failure answers
    std::string message;
    CarriesOn carriesOn;
    std::string file;  // below the root; empty: none
    std::size_t kept;  // bytes left in it
};

// Only opens with O_CREAT fail from this, so looking for an existing file still reaches the real
// disk.
void createFails(FaultyDisk& disk, int errnum) {
    disk.createErrno = errnum;
}

TEST(ReceiveReports, FailureIsShownAnsweredWithCanAndNamingCarriesOn) {
    const std::vector<Case> cases = {
        {"single file, drive refuses new files",
         "DATA.TXT",
         [](FaultyDisk& d) { createFails(d, EROFS); },
         {},
         "ERROR : DISK IS WRITE PROTECTED",
         CarriesOn::QuestionOnRowSix,
         "",
         0},
        {"single file, directory full: no message of its own",
         "DATA.TXT",
         [](FaultyDisk& d) { createFails(d, EMFILE); },
         {},
         "ERROR : ERROR # 67 HAS OCCURRED - CONSULT DOS MANUAL",
         CarriesOn::QuestionOnRowSix,
         "",
         0},
        {"single file, unmapped drive",
         "C:DATA.TXT",
         {},
         {},
         "ERROR : DISK DRIVE NOT READY",
         CarriesOn::QuestionOnRowSix,
         "",
         0},
        {"single file, bad name typed",
         "A/B.TXT",
         {},
         {},
         "ERROR : INVALID FILENAME",
         CarriesOn::QuestionOnRowSix,
         "",
         0},
        {"single file, disk full at the third block", "DATA.TXT",
         [](FaultyDisk& d) {
             // Offset 256 is the start of the third block, so the first two are stored and 256
             // bytes remain.
             d.writeFailOffset = 256;
             d.writeErrno = ENOSPC;
         },
         [](ScriptedSender& s) { s.on(kNak, block(1)).on(kAck, block(2)).on(kAck, block(3)); },
         "ERROR : DISK IS FULL", CarriesOn::QuestionOnRowSix, "a/DATA.TXT", 256},
        {"single file, media error on the first block", "DATA.TXT",
         [](FaultyDisk& d) {
             // The file has been created by the time its first write fails, so it is expected to
             // exist with no bytes in it.
             d.writeFailOffset = 0;
             d.writeErrno = EIO;
         },
         [](ScriptedSender& s) { s.on(kNak, block(1)); }, "ERROR : DISK MEDIA ERROR",
         CarriesOn::QuestionOnRowSix, "a/DATA.TXT", 0},
        {"single file, write-through fails: EOT is not acknowledged", "DATA.TXT",
         [](FaultyDisk& d) { d.syncErrno = EIO; },
         [](ScriptedSender& s) { s.on(kNak, block(1)).on(kAck, {kEot}); },
         "ERROR : DISK MEDIA ERROR", CarriesOn::QuestionOnRowSix, "a/DATA.TXT", 128},
        {"batch, directory full while the received file is opened", "*.*",
         [](FaultyDisk& d) { createFails(d, EMFILE); },
         [](ScriptedSender& s) { s.on(kNak, ScriptedSender::nameFrame("DATA    TXT")).on(kAck); },
         "ERROR : ERROR # 67 HAS OCCURRED - CONSULT DOS MANAUAL", CarriesOn::ReceiveScreen, "", 0},
        {"batch, drive refuses the received file", "B:*.*",
         [](FaultyDisk& d) { createFails(d, EACCES); },
         [](ScriptedSender& s) { s.on(kNak, ScriptedSender::nameFrame("DATA    TXT")).on(kAck); },
         "ERROR : DISK IS WRITE PROTECTED", CarriesOn::ReceiveScreen, "", 0},
        {"batch, block write fails with a code of no message of its own", "*.*",
         [](FaultyDisk& d) {
             // The second block starts at 128; the first was already written and acknowledged, and
             // it stays.
             d.writeFailOffset = 128;
             d.writeErrno = EMFILE;
         },
         [](ScriptedSender& s) {
             s.on(kNak, ScriptedSender::nameFrame("DATA    TXT"))
                 .on(kAck)
                 .on(kNak, block(1))
                 .on(kAck, block(2));
         },
         "ERROR : ERROR # 67 HAS OCCURRED - CONSULT DOS MANUAL", CarriesOn::QuestionOnRowSix,
         "a/DATA.TXT", 128},
    };
    for (const auto& c : cases) {
        ReceiveStation r;
        if (c.fault) {
            c.fault(r.disk);
        }
        if (c.script) {
            c.script(r.sender);
        }
        r.type(c.entry);
        // The question also stands on row 6 before anything is typed, so the closing Enter must
        // wait for something more: the CAN, or a second line set-up when the whole receive screen
        // starts over. That empty entry then ends the operation.
        if (c.carriesOn == CarriesOn::QuestionOnRowSix) {
            r.type("", r.askedAgainAfterCan());
        } else {
            r.type("", [&] { return r.lineSetups() == 2 && r.row(6) == kQuestion; });
        }
        r.run();
        EXPECT_TRUE(r.f.terminal.scriptDone()) << c.what;
        EXPECT_TRUE(r.sender.done()) << c.what;
        EXPECT_EQ(std::count(r.f.port.sent.begin(), r.f.port.sent.end(), kCan), 1) << c.what;
        // Comparing the whole sequence also rules out an ACK for the failing frame, such as the
        // EOT whose sync failed.
        EXPECT_EQ(r.sender.after, Bytes{kCan}) << c.what;
        // Looks through the history of row 6, since the question has replaced the message by the
        // end of the run.
        EXPECT_TRUE(r.shown(c.message)) << c.what;
        EXPECT_EQ(r.row(1).find("TAVREN FILE TRANSFER SYSTEM"), 23u) << c.what;
        EXPECT_EQ(r.row(4), "Receive file from KAL TAMBREL") << c.what;
        EXPECT_EQ(r.lineSetups(), c.carriesOn == CarriesOn::ReceiveScreen ? 2 : 1) << c.what;
        std::vector<std::string> expected = {"a", "b"};
        if (!c.file.empty()) {
            expected.push_back(c.file);
            // The listing from the disk is sorted, and a/DATA.TXT has to come between a and b.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(r.read(r.root / c.file),
                      Bytes(kContents.begin(), kContents.begin() + static_cast<long>(c.kept)))
                << c.what;
        }
        // An exact listing also catches a stray file, or one created although the case expects
        // none.
        EXPECT_EQ(r.everything(), expected) << c.what;
    }
}

TEST(ReceiveReports, MissingFileIsNoFailure) {
    for (const std::string entry : {"NEW.TXT", "b:new"}) {
        ReceiveStation r;
        const Bytes contents = ScriptedSender::contents(100);
        r.type(entry);
        // No key is scripted after the name, so an overwrite question here would find no answer.
        r.sender.file(contents);
        r.run();
        EXPECT_TRUE(r.sender.done()) << entry;
        EXPECT_TRUE(r.sender.after.empty()) << entry;
        for (const auto& row : r.shownRow6) {
            EXPECT_EQ(row.find("ERROR"), std::string::npos) << row;
        }
        // The two drive directories and the one new file.
        EXPECT_EQ(r.everything().size(), 3u) << entry;
    }
}

}  // namespace
