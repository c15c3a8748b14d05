/*
 * Tests what a command does in place of a user at the keyboard, and how it tells the way a
 * transfer went. The terminal tests draw on a Screen, hand it to show and ask pollKey for the key
 * that answers it; a fake clock is moved by hand, so a timeout costs no real waiting. The status
 * and text tests fill in progress and finished files themselves and run no transfer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/command_status.h"
#include "app/command_terminal.h"
#include "app/progress_line.h"
#include "console/key.h"
#include "console/screen.h"
#include "support/fake_clock.h"

namespace {

using namespace std::chrono_literals;
using protocol::FinishedFile;
using protocol::Outcome;

FinishedFile ended(std::string name, Outcome outcome, std::uint64_t bytes = 0,
                   std::uint64_t repeats = 0, int code = 0) {
    return {std::move(name), outcome, bytes, repeats, code};
}

TEST(CommandAnswers, QuestionsAnsweredFromTheOptions) {
    struct Case {
        std::string beforeCursor;
        bool overwrite;
        std::optional<std::string> keys;
    };
    // What counts is how the text before the cursor ends. The fifth row still holds an overwrite
    // question, already answered with N, but it ends in the prompt for a new name, so the key is a
    // plain Enter. The selection question is left without an answer.
    const std::vector<Case> cases{
        {"File NOTE.TXT already exists - overwrite (Y/N): ", true, "Y"},
        {"File NOTE.TXT already exists - overwrite (Y/N): ", false, "N"},
        {"File A:DATA    .TXT already exists - overwrite (Y/N) : ", false, "N"},
        {"File A:DATA    .TXT already exists - overwrite (Y/N) : ", true, "Y"},
        {"File A:DATA    .TXT already exists - overwrite (Y/N) : NEnter name for receive file: ? ",
         false, "\r"},
        {"Ready to receive file .....", false, std::nullopt},
        {"Is this selection correct(Y/N): ", false, std::nullopt},
        {"", true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::answerFor(c.beforeCursor, c.overwrite), c.keys) << c.beforeCursor;
    }
}

TEST(CommandAnswers, TheFileAskedAbout) {
    // The name comes back as the screen shows it, with its drive and padding.
    EXPECT_EQ(app::fileAskedAbout("File A:DATA    .TXT already exists - overwrite (Y/N) : "),
              "A:DATA    .TXT");
    EXPECT_EQ(app::fileAskedAbout("File NOTE.TXT already exists - overwrite (Y/N): "), "NOTE.TXT");
    EXPECT_FALSE(app::fileAskedAbout("Waiting for filename ....."));
}

TEST(CommandTerminal, AnswersTheQuestionAtTheCursorOnce) {
    testing_support::FakeClock clock;
    // Overwriting is off, so the answer will be N, and there is no timeout that could add an
    // Escape.
    app::CommandTerminal terminal(clock, false, std::nullopt);
    console::Screen screen;
    screen.place(6, 1);
    screen.write("File B.TXT already exists - overwrite (Y/N): ");
    terminal.show(screen);
    EXPECT_EQ(terminal.pollKey(), console::charKey('N'));
    EXPECT_EQ(terminal.keptFile(), "B.TXT");
    // The echoed answer now stands between the question and the cursor, so the next show finds
    // nothing to answer and the key is not given twice.
    screen.write("N");
    terminal.show(screen);
    EXPECT_FALSE(terminal.pollKey());
}

TEST(CommandTerminal, EscapeOnlyAfterTheTimeoutWithoutProgress) {
    testing_support::FakeClock clock;
    protocol::TransferProgress progress;
    protocol::TransferEndings endings;
    app::CommandTerminal terminal(clock, false, 2000ms);
    int looks = 0;
    // The terminal sees later changes to progress without a second call to watch. Both objects are
    // declared before the terminal and so outlive it.
    terminal.watch(progress, endings, [&] { ++looks; });
    console::Screen screen;
    terminal.show(screen);
    EXPECT_EQ(looks, 1);
    // The limit is 2000 ms: at 1999 ms there is no key yet, and the 1 ms added below is enough, so
    // reaching the limit exactly counts.
    clock.advance(1999ms);
    EXPECT_FALSE(terminal.pollKey());
    // Repeats are no progress.
    progress.repeats = 1;
    EXPECT_FALSE(terminal.pollKey());
    EXPECT_FALSE(terminal.timedOut());
    clock.advance(1ms);
    EXPECT_EQ(terminal.pollKey(), console::charKey(static_cast<char>(console::kEscape)));
    EXPECT_TRUE(terminal.timedOut());
    // A block accepted: the wait starts again.
    clock.advance(1999ms);
    progress.bytes = 128;
    EXPECT_FALSE(terminal.pollKey());
    // The new wait runs from the poll that noticed the bytes, at 3999 ms on the clock. At 5998 ms
    // there is still no key, and at 5999 ms Escape comes again.
    clock.advance(1999ms);
    EXPECT_FALSE(terminal.pollKey());
    clock.advance(1ms);
    EXPECT_EQ(terminal.pollKey(), console::charKey(static_cast<char>(console::kEscape)));
}

TEST(CommandTerminal, NoTimeoutWaitsForEver) {
    testing_support::FakeClock clock;
    protocol::TransferProgress progress;
    protocol::TransferEndings endings;
    app::CommandTerminal terminal(clock, false, std::nullopt);
    terminal.watch(progress, endings, [] {});
    clock.advance(std::chrono::hours{24});
    EXPECT_FALSE(terminal.pollKey());
}

TEST(CommandStatus, OneStatusForHowTheFilesEnded) {
    const FinishedFile sent = ended("A.TXT", Outcome::Delivered);
    const FinishedFile missing = ended("B.TXT", Outcome::FileError, 0, 0, 53);
    struct Case {
        std::vector<FinishedFile> files;
        bool timedOut;
        app::ExitStatus status;
    };
    // The place in the list does not decide: a remote abort after a file error and a lost sync
    // before one both win over the file failure, which in turn wins over delivered files. With no
    // files at all the status is that of full delivery. A local abort becomes a timeout only
    // through the timedOut flag.
    const std::vector<Case> cases{
        {{sent, sent}, false, app::kAllDelivered},
        {{}, false, app::kAllDelivered},
        {{sent, missing, sent}, false, app::kFileFailure},
        {{sent, ended("C", Outcome::RemoteAbort)}, false, app::kRemoteAbort},
        {{missing, ended("C", Outcome::RemoteAbort)}, false, app::kRemoteAbort},
        {{sent, ended("C", Outcome::LocalAbort)}, false, app::kLocalAbort},
        {{ended("C", Outcome::LocalAbort)}, true, app::kTimedOut},
        {{ended("C", Outcome::SyncLost), missing}, false, app::kSyncLost},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::exitStatusOf(c.files, c.timedOut), c.status);
    }
}

TEST(ProgressText, NamesAsTyped) {
    // Padding goes both before the dot and at the end, while the drive prefix and the case of the
    // letters stay.
    EXPECT_EQ(app::plainName("DATA    .TXT"), "DATA.TXT");
    EXPECT_EQ(app::plainName("B:README      "), "B:README");
    EXPECT_EQ(app::plainName("note.txt"), "note.txt");
    EXPECT_EQ(app::plainName(""), "");
}

TEST(ProgressText, FiguresOfTheFileUnderWay) {
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    protocol::TransferProgress sending;
    sending.role = protocol::TransferProgress::Role::Sending;
    sending.name = "DATA    .BIN";
    sending.size = 1000;
    // The blocks arrive at 0, 500, 1000 and 1500 ms and make 512 bytes, 51.2 % of 1000, shown as
    // 51%. The first block only starts the measuring, so its 128 bytes are left out of the rate.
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
    // The last of the 101 blocks comes at 1000 ms. Without the first block, 12800 of the 12928
    // bytes count for that second, which gives 12.8 kB/s with 1000 bytes to the kB. No size is
    // set, so the text has no percentage and no time left.
    for (int block = 0; block < 101; ++block) {
        receiving.moved(128, start + block * 10ms);
    }
    EXPECT_EQ(app::progressText(receiving, start + 1000ms),
              "COPY.BIN  blocks 101  repeats 0  12928 bytes  12.8 kB/s");
}

TEST(ProgressText, TheLineOfAFileThatEnded) {
    // 1000 bytes are 7 full blocks of 128 and a part of one, counted as 8. The rate of a finished
    // file takes in all its bytes: 1000 in 0.5 s is 2.0 kB/s. In the cases below, a time of zero
    // leaves the rate out, and an empty name leaves the outcome to begin the line.
    EXPECT_EQ(app::finishedText(ended("ONE.BIN", Outcome::Delivered, 1000, 2), true, 500ms),
              "ONE.BIN  sent: blocks 8  repeats 2  1000 bytes  0.5 s  2.0 kB/s");
    EXPECT_EQ(app::finishedText(ended("ONE.BIN", Outcome::Delivered, 1024), false, 0ms),
              "ONE.BIN  received: blocks 8  repeats 0  1024 bytes  0.0 s");
    EXPECT_EQ(app::finishedText(ended("X.BIN", Outcome::FileError, 0, 0, 53), true, 0ms),
              "X.BIN  file not found (error 53)");
    EXPECT_EQ(app::finishedText(ended("", Outcome::RemoteAbort), false, 0ms),
              "remote abort: blocks 0  repeats 0  0 bytes  0.0 s");
}

TEST(ProgressText, AFileErrorInWordsWithItsCode) {
    const std::vector<std::pair<int, std::string>> cases = {
        {6, "more than 32,767 blocks"}, {57, "device I/O error"},     {61, "disk full"},
        {64, "bad file name"},          {70, "disk write protected"}, {71, "drive not ready"},
        {72, "disk media error"},       {75, "file access refused"},  {67, "file error"},
    };
    for (const auto& [code, words] : cases) {
        // With an empty name the line is just the words and the code, so 61 gives "disk full
        // (error 61)".
        EXPECT_EQ(app::finishedText(ended("", Outcome::FileError, 0, 0, code), true, 0ms),
                  words + " (error " + std::to_string(code) + ")");
    }
}

}  // namespace
