/*
 * Tests what a command run without a menu does and says while files move: the answers it gives in
 * the user's place, when it gives up, its exit status and its progress texts. Transfers are
 * imitated by changing a TransferProgress and adding to a TransferEndings, which the operator and
 * the progress line watch. Most time comes from a fake clock or from stamps passed in, so limits
 * are tested to the millisecond without sleeping. The text functions are pure comparisons, and the
 * ProgressLine tests capture standard error to see what is really printed.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/command_operator.h"
#include "app/command_status.h"
#include "app/progress_line.h"
#include "support/fake_clock.h"

namespace {

using namespace std::chrono_literals;
using protocol::FinishedFile;
using protocol::Outcome;

// Builds the record of an ended file with only the figures a test cares about. The values in
// braces go by position, and several are plain numbers, so a change in the order of FinishedFile's
// fields could mix them up without an error. The role stays None: finishedText is told the
// direction by an argument, while the trace test sets the role itself.
FinishedFile ended(std::string name, Outcome outcome, std::uint64_t bytes = 0,
                   std::uint64_t repeats = 0, int code = 0, std::uint32_t crc = 0) {
    return {std::move(name),
            outcome,
            bytes,
            repeats,
            code,
            std::nullopt,
            0,
            protocol::TransferProgress::Role::None,
            crc};
}

// With nobody to ask, --overwrite decides for a name typed here and for one arriving from the
// partner alike. A file that was not replaced is remembered by keptFile, so the reason can still
// be told afterwards; with overwrite there is none.
TEST(CommandOperator, QuestionsAnsweredFromTheOptions) {
    for (const bool overwrite : {false, true}) {
        app::CommandOperator op(overwrite, std::nullopt);
        for (const auto asked : {protocol::ExistingFile::Typed, protocol::ExistingFile::Arriving}) {
            EXPECT_EQ(op.replaceExisting("NOTE.TXT", asked), overwrite);
        }
        EXPECT_EQ(op.keptFile(), overwrite ? std::nullopt : std::optional<std::string>("NOTE.TXT"));
        // No other name: the arriving file is given up.
        EXPECT_EQ(op.replacementName(), "");
        EXPECT_TRUE(op.selectionCorrect());
    }
}

// The limit is 2000 ms since the last progress, not since the start. Traced: at 1999 ms no cancel,
// at 2000 ms cancel; at 3999 ms a block counts, so the limit moves to 5999 ms, and cancel comes at
// that moment and not one before.
TEST(CommandOperator, CancelOnlyAfterTheTimeoutWithoutProgress) {
    testing_support::FakeClock clock;
    protocol::TransferProgress progress;
    protocol::TransferEndings endings;
    app::CommandOperator op(false, 2000ms);
    // watch has not been called, so there is no clock or progress to look at; the question must
    // still be answered, with no.
    EXPECT_FALSE(op.cancelRequested()) << "nothing watched yet";
    int looks = 0;
    op.watch(
        clock, progress, endings, [&] { ++looks; }, [](std::string_view) {});
    // The waits sleep until then at most.
    EXPECT_EQ(op.timeoutAt(), clock.now() + 2000ms);
    EXPECT_FALSE(op.cancelRequested());
    // The callback runs as part of the polling: the operator is asked often during a transfer, and
    // this is how the progress display gets its turn.
    EXPECT_EQ(looks, 1);
    clock.advance(1999ms);
    // Repeats are no progress.
    progress.repeats = 1;
    EXPECT_FALSE(op.cancelRequested());
    EXPECT_FALSE(op.timedOut());
    clock.advance(1ms);
    EXPECT_TRUE(op.cancelRequested());
    EXPECT_TRUE(op.timedOut());
    // A block accepted: the wait starts again.
    clock.advance(1999ms);
    progress.bytes = 128;
    EXPECT_FALSE(op.cancelRequested());
    // Read after cancelRequested on purpose: that call is what notices the new byte count and
    // moves the limit.
    EXPECT_EQ(op.timeoutAt(), clock.now() + 2000ms);
    clock.advance(1999ms);
    EXPECT_FALSE(op.cancelRequested());
    clock.advance(1ms);
    EXPECT_TRUE(op.cancelRequested());
}

TEST(CommandOperator, NoTimeoutWaitsForEver) {
    testing_support::FakeClock clock;
    protocol::TransferProgress progress;
    protocol::TransferEndings endings;
    app::CommandOperator op(false, std::nullopt);
    op.watch(
        clock, progress, endings, [] {}, [](std::string_view) {});
    // The largest time point stands for no limit, so a caller can take the earlier of this and its
    // own deadline without a special case.
    EXPECT_EQ(op.timeoutAt(), console::Clock::time_point::max());
    clock.advance(std::chrono::hours{24});
    EXPECT_FALSE(op.cancelRequested());
}

TEST(CommandOperator, ALineGoneForGoodCancelsAtOnce) {
    testing_support::FakeClock clock;
    protocol::TransferProgress progress;
    protocol::TransferEndings endings;
    app::CommandOperator op(false, std::nullopt);
    bool lost = false;
    // The last argument is the question whether the line is lost, and the other tests leave it
    // out. It cancels even without a time-out, and timedOut stays false so that the two causes can
    // be told apart.
    op.watch(
        clock, progress, endings, [] {}, [](std::string_view) {}, [&lost] { return lost; });
    EXPECT_FALSE(op.cancelRequested());
    lost = true;
    EXPECT_TRUE(op.cancelRequested());
    EXPECT_TRUE(op.lineLost());
    EXPECT_FALSE(op.timedOut());
}

TEST(CommandOperator, TheRefusalNoticeOnce) {
    testing_support::FakeClock clock;
    protocol::TransferProgress progress;
    protocol::TransferEndings endings;
    app::CommandOperator op(false, std::nullopt);
    std::vector<std::string> told;
    op.watch(
        clock, progress, endings, [] {}, [&](std::string_view text) { told.emplace_back(text); });
    op.refusalNotice("both ends", "both ends must choose");
    // Withdrawing the notice does not arm it again: the same notice afterwards stays silent,
    // because text already printed to a stream cannot be taken back. What is printed is the second
    // text, not the first.
    op.refusalNoticeWithdrawn();
    op.refusalNotice("both ends", "both ends must choose");
    EXPECT_EQ(told, std::vector<std::string>{"both ends must choose"});
}

TEST(CommandStatus, OneStatusForHowTheFilesEnded) {
    const FinishedFile sent = ended("A.TXT", Outcome::Delivered);
    const FinishedFile missing = ended("B.TXT", Outcome::FileError, 0, 0, 53);
    struct Case {
        std::vector<FinishedFile> files;
        bool timedOut;
        app::ExitStatus status;
    };
    // The worst ending decides, wherever it stands in the list: an abort or a lost synchronisation
    // outweighs a file error both before and after it. A local abort becomes a time-out only when
    // the flag says so. A displaced file counts as a file failure although its data arrived, and
    // an empty list counts as success.
    const std::vector<Case> cases{
        {{sent, sent}, false, app::kAllDelivered},
        {{}, false, app::kAllDelivered},
        {{sent, missing, sent}, false, app::kFileFailure},
        {{sent, ended("C", Outcome::RemoteAbort)}, false, app::kRemoteAbort},
        {{missing, ended("C", Outcome::RemoteAbort)}, false, app::kRemoteAbort},
        {{sent, ended("C", Outcome::LocalAbort)}, false, app::kLocalAbort},
        {{ended("C", Outcome::LocalAbort)}, true, app::kTimedOut},
        {{ended("C", Outcome::SyncLost), missing}, false, app::kSyncLost},
        {{sent, ended("C", Outcome::Displaced)}, false, app::kFileFailure},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::exitStatusOf(c.files, c.timedOut), c.status);
    }
}

// Undoes the padding of 8 + 3 names, with or without an extension, and drops a leading "./", also
// behind the @ of a list. Single blanks inside a longer text stay, and an empty name stays empty.
TEST(ProgressText, NamesAsTyped) {
    EXPECT_EQ(app::plainName("DATA    .TXT"), "DATA.TXT");
    EXPECT_EQ(app::plainName("B:README      "), "B:README");
    EXPECT_EQ(app::plainName("note.txt"), "note.txt");
    EXPECT_EQ(app::plainName("./note.txt"), "note.txt");
    EXPECT_EQ(app::plainName("@./list.txt line 3: a long name"), "@list.txt line 3: a long name");
    EXPECT_EQ(app::plainName(""), "");
}

TEST(ProgressText, FiguresOfTheFileUnderWay) {
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    protocol::TransferProgress sending;
    sending.role = protocol::TransferProgress::Role::Sending;
    sending.name = "DATA    .BIN";
    sending.size = 1000;
    // Four blocks at 0, 500, 1000 and 1500 ms. The count is 512 of 1000 bytes, shown as 51%, but
    // the first block only starts the timing, so the rate rests on the other three.
    for (int block = 0; block < 4; ++block) {
        sending.moved(128, start + block * 500ms);
    }
    sending.repeats = 1;
    // 384 bytes in the 2 s since the first block: 192 B/s, 488 bytes, about 2.5 s, left.
    EXPECT_EQ(app::progressText(sending, start + 2000ms),
              "DATA.BIN  blocks 4  repeats 1  512/1000 bytes  51%  192 B/s  0:03 left");
    // Too soon after the first block for a rate.
    EXPECT_EQ(app::progressText(sending, start + 100ms),
              "DATA.BIN  blocks 4  repeats 1  512/1000 bytes  51%");

    protocol::TransferProgress receiving;
    receiving.role = protocol::TransferProgress::Role::Receiving;
    receiving.name = "COPY.BIN";
    for (int block = 0; block < 101; ++block) {
        receiving.moved(128, start + block * 10ms);
    }
    // Blocks at every 10 ms from 0 to 1000: the 100 after the first are 12800 bytes in one second,
    // hence 12.8 kB/s beside a total of 12928. The size is not known here, so there is no
    // percentage and no time left.
    EXPECT_EQ(app::progressText(receiving, start + 1000ms),
              "COPY.BIN  blocks 101  repeats 0  12928 bytes  12.8 kB/s");
}

TEST(ProgressText, TheLineOfAFileThatEnded) {
    struct Case {
        FinishedFile file;
        bool sending;
        // Empty means that no block was timed and the time is left out; 0 ms is a time and is
        // shown as 0.0 s, but gives no rate.
        std::optional<std::chrono::milliseconds> elapsed;
        // Set when a time-out is in force for the run. It changes the line only if the outcome is
        // a local abort.
        std::optional<std::chrono::seconds> timedOutAfter;
        // The bytes the rate is worked out from, which may be fewer than the file's: 1280 in 2000
        // ms give 640 B/s for a file of 1408 bytes.
        std::uint64_t moved;
        std::string line;
    };
    // Blocks are bytes divided by 128 and rounded up: 1000 bytes are 8 blocks, 1 byte is 1. A line
    // may be 79 columns wide. The first case fills exactly that with its CRC, while A.BIN with 640
    // B/s would need 81, so its CRC goes to a line of its own. The CRC is printed with eight
    // digits, leading zeros included, and only for files that were delivered. A file error before
    // any block shows just its words; with blocks stored, the figures follow.
    const std::vector<Case> cases{
        // A file that arrived: the CRC-32 of its blocks, for a look at the other end's.
        {ended("ONE.BIN", Outcome::Delivered, 1000, 2, 0, 0xCBF43926u), true, 500ms, std::nullopt,
         1000, "ONE.BIN  sent: blocks 8  repeats 2  1000 bytes  0.5 s  2.0 kB/s  crc32 cbf43926"},
        {ended("ONE.BIN", Outcome::Delivered, 1024, 0, 0, 0x0000BEEFu), false, 0ms, std::nullopt,
         1024, "ONE.BIN  received: blocks 8  repeats 0  1024 bytes  0.0 s  crc32 0000beef"},
        {ended("X.BIN", Outcome::FileError, 0, 0, 53), true, 0ms, std::nullopt, 0,
         "X.BIN  file not found (error 53)"},
        {ended("BIG.BIN", Outcome::LocalAbort, 1792), true, 2000ms, std::nullopt, 1792,
         "BIG.BIN  aborted here: blocks 14  repeats 0  1792 bytes  2.0 s  896 B/s"},
        {ended("BIG.BIN", Outcome::RemoteAbort), true, 0ms, std::nullopt, 0,
         "BIG.BIN  the partner aborted: blocks 0  repeats 0  0 bytes  0.0 s"},
        {ended("", Outcome::RemoteAbort), false, 0ms, std::nullopt, 0,
         "(no file yet)  the partner aborted: blocks 0  repeats 0  0 bytes  0.0 s"},
        // The receiver's figures from its first block: 1280 bytes in the 2 s after it.
        {ended("A.BIN", Outcome::Delivered, 1408), false, 2000ms, std::nullopt, 1280,
         "A.BIN  received: blocks 11  repeats 0  1408 bytes  2.0 s  640 B/s\n  crc32 00000000"},
        {ended("A.BIN", Outcome::LocalAbort), false, 0ms, 30s, 0,
         "A.BIN  timed out after 30 s with nothing moving: blocks 0  repeats 0  0 bytes\n"
         "  0.0 s\n"
         "  likely causes: the two ends chose different kinds of transfer (both must\n"
         "    choose single file or batch), different line speeds, or the cable"},
        // No block came: no time to show.
        {ended("A.BIN", Outcome::LocalAbort), false, std::nullopt, 120s, 0,
         "A.BIN  timed out after 120 s with nothing moving: blocks 0  repeats 0  0 bytes\n"
         "  likely causes: the two ends chose different kinds of transfer (both must\n"
         "    choose single file or batch), different line speeds, or the cable"},
        // One byte is a byte.
        {ended("R1.BIN", Outcome::Delivered, 1), true, 0ms, std::nullopt, 0,
         "R1.BIN  sent: blocks 1  repeats 0  1 byte  0.0 s  crc32 00000000"},
        // Only a local abort is the time-out's.
        {ended("A.BIN", Outcome::Delivered, 128), false, 0ms, 30s, 0,
         "A.BIN  received: blocks 1  repeats 0  128 bytes  0.0 s  crc32 00000000"},
        // A receiver that ended early keeps the blocks it stored, and says so; a sender's file
        // stays as it was, and a lost synchronisation deletes what arrived.
        {ended("CUT.BIN", Outcome::RemoteAbort, 65536), false, 0ms, std::nullopt, 0,
         "CUT.BIN  the partner aborted: blocks 512  repeats 0  65536 bytes  0.0 s\n"
         "  kept 512 blocks under CUT.BIN, the file is incomplete"},
        {ended("CUT     .BIN", Outcome::LocalAbort, 128), false, 0ms, std::nullopt, 0,
         "CUT.BIN  aborted here: blocks 1  repeats 0  128 bytes  0.0 s\n"
         "  kept 1 block under CUT.BIN, the file is incomplete"},
        {ended("A.BIN", Outcome::LocalAbort, 256), false, 0ms, 30s, 0,
         "A.BIN  timed out after 30 s with nothing moving: blocks 2  repeats 0  256 bytes\n"
         "  0.0 s\n"
         "  kept 2 blocks under A.BIN, the file is incomplete\n"
         "  likely cause: the cable (blocks moved, so the kind of transfer and the speed\n"
         "    are right)"},
        {ended("FULL.BIN", Outcome::FileError, 384, 0, 61), false, 0ms, std::nullopt, 0,
         "FULL.BIN  disk full (error 61): blocks 3  repeats 0  384 bytes  0.0 s\n"
         "  kept 3 blocks under FULL.BIN, the file is incomplete"},
        {ended("SYNC.BIN", Outcome::SyncLost, 384), false, 0ms, std::nullopt, 0,
         "SYNC.BIN  block synchronisation lost: blocks 3  repeats 0  384 bytes  0.0 s"},
        {ended("BIG.BIN", Outcome::RemoteAbort, 384), true, 0ms, std::nullopt, 0,
         "BIG.BIN  the partner aborted: blocks 3  repeats 0  384 bytes  0.0 s"},
        // Arrived whole, but the file written is no longer under its name.
        {ended("GONE.BIN", Outcome::Displaced, 256), false, 0ms, std::nullopt, 0,
         "GONE.BIN  arrived, but it was deleted or renamed meanwhile: the file written is\n"
         "  not under its name: blocks 2  repeats 0  256 bytes  0.0 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::finishedText(c.file, c.sending, c.elapsed, c.timedOutAfter, c.moved),
                  c.line);
    }
}

// A time-out names only the causes not ruled out: a reply seen misread puts the speed first, in
// its words, for the sender that expected the reply; blocks that moved, here or in a file
// before, leave only the cable.
TEST(ProgressText, ATimeOutsCausesAreThoseNotRuledOut) {
    const std::string guess =
        "a NAK sent at 9600 bit/s read at 2400? the partner likely uses 9600 bit/s";
    const FinishedFile stuck = ended("A.BIN", Outcome::LocalAbort);
    // The arguments after the moved bytes are whether blocks moved in an earlier file, and what
    // was seen on the line: a guess at the speed and a byte that arrives changed. Here the sender
    // has a guess and nothing has moved, so all three causes are open and the speed comes first.
    EXPECT_EQ(app::finishedText(stuck, true, std::nullopt, 30s, 0, false, {guess, std::nullopt}),
              "A.BIN  timed out after 30 s with nothing moving: blocks 0  repeats 0  0 bytes\n"
              "  likely causes: different line speeds (a NAK sent at 9600 bit/s read at 2400?\n"
              "    the partner likely uses 9600 bit/s), the two ends chose different kinds of\n"
              "    transfer (both must choose single file or batch), or the cable");
    // The same guess for a receiver changes nothing; the usual order and words are kept.
    EXPECT_EQ(app::finishedText(stuck, false, std::nullopt, 30s, 0, false, {guess, std::nullopt}),
              "A.BIN  timed out after 30 s with nothing moving: blocks 0  repeats 0  0 bytes\n"
              "  likely causes: the two ends chose different kinds of transfer (both must\n"
              "    choose single file or batch), different line speeds, or the cable");
    // This file moved nothing, but an earlier one did, and that alone rules out the speed and the
    // kind of transfer. The guess is dropped too.
    EXPECT_EQ(app::finishedText(stuck, true, std::nullopt, 30s, 0, true, {guess, std::nullopt}),
              "A.BIN  timed out after 30 s with nothing moving: blocks 0  repeats 0  0 bytes\n"
              "  likely cause: the cable (blocks moved, so the kind of transfer and the speed\n"
              "    are right)");
    // Seen, a path that changes bytes is the cause, blocks moved or not.
    for (const bool moved : {false, true}) {
        EXPECT_EQ(app::finishedText(stuck, false, std::nullopt, 30s, 0, moved,
                                    {guess, wire::ByteMap{0x0A, {0x0D, 0x0A}, 2}}),
                  "A.BIN  timed out after 30 s with nothing moving: blocks 0  repeats 0  0 bytes\n"
                  "  likely cause: byte 0Ah arrives as 0Dh 0Ah: something on the path changes "
                  "bytes\n"
                  "    (a terminal program's mapping, a telnet without binary mode)");
    }
}

// A receiver waits for the partner before its first block: its time and rate count from there,
// not from the start of the wait.
TEST(ProgressLine, AReceiversTimeCountsFromItsFirstBlock) {
    testing_support::FakeClock clock;
    protocol::TransferProgress progress;
    protocol::TransferEndings endings;
    app::ProgressLine line(progress, endings, clock, false, false, false);
    // Standard error must be captured before the first update, or what it prints would miss the
    // comparison.
    testing::internal::CaptureStderr();
    progress.role = protocol::TransferProgress::Role::Receiving;
    progress.name = "COPY.BIN";
    // This first look shows the line a file under way with no block yet; the 20 s that follow are
    // the wait that must not be counted.
    line.update();
    clock.advance(20s);
    const std::array<std::uint8_t, 128> zeros{};
    // Eleven blocks, each followed by 500 ms, end 5.5 s after the first. The ten after the first
    // are 1280 bytes, and 1280 / 5.5 is 233 B/s. Counted from the start of the wait the time would
    // have been 25.5 s.
    for (int block = 0; block < 11; ++block) {
        progress.accepted(zeros, clock.now());
        clock.advance(500ms);
        line.update();
    }
    // The ending is added while progress still holds the name and the figures; clearing progress
    // first would leave a record without them. The last update then finds the new ending and
    // prints its line.
    endings.add(progress, Outcome::Delivered);
    progress = protocol::TransferProgress{};
    line.update();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "COPY.BIN  received: blocks 11  repeats 0  1408 bytes  5.5 s  233 B/s\n"
              "  crc32 30a72e57\n");
}

// Timed from the first block to the file's last answer, stamped as the file ends: a
// receiver's linger after its last ACK is no part of it; and a received file's bytes are the
// ones it has on the disk (after --strip-padding, its own length).
TEST(ProgressLine, TimedToTheLastAnswerWithTheBytesAsStored) {
    testing_support::FakeClock clock;
    protocol::TransferProgress progress;
    protocol::TransferEndings endings;
    // The last callback gives the length of the file as stored. Its 12 replaces the 128 bytes
    // counted on the line, while the CRC below is still taken over the whole block of 128.
    app::ProgressLine line(progress, endings, clock, false, false, false, {},
                           [](const FinishedFile&) { return std::optional<std::uint64_t>(12); });
    // Called from within endings.add, so the time is taken at 100 ms. The update that prints comes
    // at 700 ms, and without this hook the line would say 0.7 s. The lambda refers to line, which
    // must therefore outlive the transfers.
    endings.onEnded = [&line](const FinishedFile& file) { line.ended(file); };
    testing::internal::CaptureStderr();
    progress.role = protocol::TransferProgress::Role::Receiving;
    progress.name = "NOTE.TXT";
    line.update();
    const std::array<std::uint8_t, 128> text{'h', 'e', 'l', 'l', 'o'};
    progress.accepted(text, clock.now());
    clock.advance(100ms);
    endings.add(progress, Outcome::Delivered);
    clock.advance(600ms);  // the linger after the last ACK
    progress = protocol::TransferProgress{};
    line.update();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "NOTE.TXT  received: blocks 1  repeats 0  12 bytes  0.1 s  crc32 " +
                  protocol::crc32Text([&] {
                      protocol::Crc32 crc;
                      crc.add(text);
                      return crc.value();
                  }()) +
                  "\n");
}

// A batch receiver that timed out waiting for a name had no block to time.
TEST(ProgressLine, NoTimeWithoutABlock) {
    testing_support::FakeClock clock;
    protocol::TransferProgress progress;
    protocol::TransferEndings endings;
    // The callback supplies the time-out for the wording; the line does not measure it itself.
    app::ProgressLine line(progress, endings, clock, false, false, false,
                           [] { return std::optional<std::chrono::seconds>(120s); });
    endings.onEnded = [&line](const FinishedFile& file) { line.ended(file); };
    testing::internal::CaptureStderr();
    clock.advance(120s);
    endings.add(progress, Outcome::LocalAbort);
    line.update();
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the first line of the output is compared. With the text for a missing name it is
    // already 77 columns wide, so the byte count moves to the next line.
    EXPECT_EQ(err.substr(0, err.find('\n')),
              "(no file yet)  timed out after 120 s with nothing moving: blocks 0  repeats 0");
    // A time among the figures would read like "0.0 s" with two blanks after it. The "120 s" of
    // the message is followed by one blank and so does not match.
    EXPECT_EQ(err.find(" s  "), std::string::npos) << err;
}

// The line under way is redrawn in place: it never passes the terminal's edge, a long host
// path giving way from the left.
TEST(ProgressText, TheLineUnderWayFitsTheTerminal) {
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    protocol::TransferProgress receiving;
    receiving.role = protocol::TransferProgress::Role::Receiving;
    receiving.name = "/home/someone/a/rather/long/folder/of/downloads/the received file.bin";
    for (int block = 0; block < 101; ++block) {
        receiving.moved(128, start + block * 10ms);
    }
    const std::string text = app::progressText(receiving, start + 1000ms);
    // The figures with the blanks before them take 47 columns, which leaves 32 for the name: three
    // dots and its last 29 characters. The end of a path is kept because that is where the file's
    // own name stands.
    EXPECT_EQ(text.size(), 79U) << text;
    EXPECT_EQ(text.substr(0, 3), "...");
    EXPECT_NE(text.find("the received file.bin  blocks 101  repeats 0  12928 bytes  12.8 kB/s"),
              std::string::npos)
        << text;
}

TEST(ProgressText, TheTraceNotesEachFileThatArrivedWithItsCrc) {
    using Role = protocol::TransferProgress::Role;
    // The role is set by hand, since traceNote takes the direction from the record and not from an
    // argument.
    const auto file = [](Role role, Outcome outcome, std::uint64_t bytes) {
        FinishedFile f = ended("DATA    .BIN", outcome, bytes, 0, 0, 0xCBF43926u);
        f.role = role;
        return f;
    };
    // 300 bytes are two full blocks and a part of a third, counted as 3. One block is written
    // without the plural, and a file that did not arrive gives an empty note.
    EXPECT_EQ(app::traceNote(file(Role::Sending, Outcome::Delivered, 300)),
              "file DATA.BIN sent: 3 blocks, crc32 cbf43926");
    EXPECT_EQ(app::traceNote(file(Role::Receiving, Outcome::Delivered, 128)),
              "file DATA.BIN received: 1 block, crc32 cbf43926");
    EXPECT_EQ(app::traceNote(file(Role::Receiving, Outcome::RemoteAbort, 128)), "");
    EXPECT_EQ(app::traceNote(file(Role::None, Outcome::FileError, 0)), "");
}

// A cause the host named stands in place of the code's words; without a file's name it names
// what it concerns itself.
TEST(ProgressText, AFileErrorsCauseInPlaceOfItsWords) {
    FinishedFile link = ended("", Outcome::FileError, 0, 0, 72);
    // The cause replaces the words for code 72, but the number stays. With no name to put in
    // front, the line starts with the cause and does not say "(no file yet)", because this text
    // names its file itself.
    link.cause = "DATA.TXT is a symbolic link, not a plain file";
    EXPECT_EQ(app::finishedText(link, false, 0ms, std::nullopt, 0),
              "DATA.TXT is a symbolic link, not a plain file (error 72)");
    link.name = "DATA.TXT";
    link.cause = "the file is gone";
    EXPECT_EQ(app::finishedText(link, false, 0ms, std::nullopt, 0),
              "DATA.TXT  the file is gone (error 72)");
}

TEST(ProgressText, AFileErrorInWordsWithItsCode) {
    // Code 67 has no words of its own and shows the general "file error". The number is printed in
    // every case, so a code without a text can still be looked up.
    const std::vector<std::pair<int, std::string>> cases = {
        {6, "more than 32,767 blocks"}, {57, "device I/O error"},     {61, "disk full"},
        {64, "bad file name"},          {70, "disk write protected"}, {71, "drive not ready"},
        {72, "disk media error"},       {75, "file access refused"},  {67, "file error"},
    };
    for (const auto& [code, words] : cases) {
        EXPECT_EQ(app::finishedText(ended("X.BIN", Outcome::FileError, 0, 0, code), true, 0ms,
                                    std::nullopt, 0),
                  "X.BIN  " + words + " (error " + std::to_string(code) + ")");
    }
}

}  // namespace
