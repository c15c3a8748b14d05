/*
 * Checks the text of a wire trace from single bytes up to whole files. Recorded bytes gather into
 * a burst until the direction turns, the line stays quiet longer than a gap, a note arrives or the
 * trace is destroyed; then the burst is written as hex rows, followed by rows that name its frames
 * and count its faults. The tests pass in their own times instead of reading a clock, so gaps are
 * exact to the microsecond. Most close the trace in an inner scope before reading the file,
 * because the last burst is written out only then. Later tests cover paths that cannot be opened
 * or written.
 */
#include "trace/wire_trace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "trace/frame_names.h"

namespace trace {
namespace {

using std::chrono::microseconds;

// Lets the tests write byte lists as plain integers, without a cast at each value; anything above
// 255 would be cut to its low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// The cases sit at the borders of the ranges: 1Fh is the last control, 20h and 7Eh the first and
// last characters shown as themselves, 7Fh a control again, and 80h the first dot.
TEST(ShownByte, ControlsAreNamedAndHighBytesAreDots) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0x00, "<NUL>"}, {0x01, "<SOH>"}, {0x04, "<EOT>"}, {0x06, "<ACK>"}, {0x0D, "<CR>"},
        {0x15, "<NAK>"}, {0x18, "<CAN>"}, {0x1A, "<SUB>"}, {0x1F, "<US>"},  {0x7F, "<DEL>"},
        {0x20, " "},     {'A', "A"},      {'~', "~"},      {0x80, "."},     {0xFF, "."},
    };
    for (const auto& [byte, shown] : cases) {
        EXPECT_EQ(shownByte(static_cast<std::uint8_t>(byte)), shown) << byte;
    }
}

// Twelve columns of time, a space, three of direction and a space put the first hex byte after 17
// columns, the indent that the naming rows below use too. An empty direction blanks the time as
// well, which is the form of a burst's second and later rows.
TEST(TraceRow, TimeDirectionHexAndTextInColumns) {
    EXPECT_EQ(traceRow(microseconds{1042}, "RX", bytes({0x15})),
              "        1042 RX  15                                               <NAK>\n");
    EXPECT_EQ(traceRow(microseconds{7}, "A>B", bytes({0x01, 'H', 0xFE})),
              "           7 A>B 01 48 FE                                         <SOH>H.\n");
    EXPECT_EQ(traceRow(microseconds{99}, "", bytes({'o', 'k'})),
              "                 6F 6B                                            ok\n");
}

// The stream must reach the file before this is called, so callers let the trace go out of scope
// first.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows after the two heading lines.
std::vector<std::string> rowsOf(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string line;
    // getline drops the line end, which is why the comparisons with traceRow add it back.
    for (int i = 0; std::getline(in, line); ++i) {
        if (i >= 2) {
            rows.push_back(line);
        }
    }
    return rows;
}

TEST(WireTrace, BurstsEndAtAGapOrATurnAndLongOnesGoOnInRowsOf16) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "trace.txt";
    {
        WireTrace trace(path.string(), "test trace");
        // Ten bit times per character at 9600 bit/s make about 1041.7 us, and three characters
        // make 3125 us.
        trace.setByteTime(WireTrace::ByteTime{10.0 / 9600});  // a gap of 3125 us
        // The TX that follows comes 100 us later, well inside the gap, so it is the turn of
        // direction that ends this burst.
        trace.record(microseconds{100}, "RX", bytes({0x15}));
        // A 20-byte frame sent in two writes close together: one burst, two rows.
        std::vector<std::uint8_t> frame(20, 'x');
        trace.record(microseconds{200}, "TX", std::span(frame).first(10));
        // 3000 - 200 = 2800 us is within the gap, so these ten bytes join the first ten; the next
        // record, 3200 us later, does not.
        trace.record(microseconds{3000}, "TX", std::span(frame).subspan(10));
        // Past the gap: a burst of its own.
        trace.record(microseconds{6200}, "TX", bytes({0x04}));
        // A quiet time of exactly the gap still belongs to the burst; it falls due one microsecond
        // after, here at 9326. That is why the call at 9000 leaves it open and the one at 9400
        // writes it.
        EXPECT_EQ(trace.dueAt(), microseconds{6200 + 3125 + 1});
        trace.idle(microseconds{9000});
        EXPECT_NE(trace.dueAt(), Micros::max()) << "not yet past the gap";
        trace.idle(microseconds{9400});
        // The maximum time means that no burst is waiting, so a caller has nothing to wake up for.
        EXPECT_EQ(trace.dueAt(), Micros::max());
        trace.record(microseconds{9500}, "RX", bytes({0x06}));
        EXPECT_FALSE(trace.failed());
    }
    const std::string text = readAll(path);
    EXPECT_EQ(text.substr(0, text.find('\n')), "# test trace");
    const std::string named(17, ' ');
    // The 20 bytes give rows of 16 and 4, the second without time or direction. They hold no
    // frame, so no naming row follows them, while the single control bytes get one each.
    const std::vector<std::string> expected = {
        traceRow(microseconds{100}, "RX", bytes({0x15})),
        named + "= NAK\n",
        traceRow(microseconds{200}, "TX", std::vector<std::uint8_t>(16, 'x')),
        traceRow(microseconds{200}, "", std::vector<std::uint8_t>(4, 'x')),
        traceRow(microseconds{6200}, "TX", bytes({0x04})),
        named + "= EOT\n",
        traceRow(microseconds{9500}, "RX", bytes({0x06})),
        named + "= ACK\n",
    };
    const std::vector<std::string> rows = rowsOf(text);
    ASSERT_EQ(rows.size(), expected.size()) << text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i] + "\n", expected[i]) << i;
    }
}

// A block frame: SOH, number, complement, 128 data bytes, check, 15h.
std::vector<std::uint8_t> blockFrame(std::uint8_t number, std::uint8_t fill) {
    std::vector<std::uint8_t> frame{0x01, number, static_cast<std::uint8_t>(0xFF - number)};
    frame.insert(frame.end(), 128, fill);
    // The check is the sum of the data modulo 256. With 128 equal bytes it is 80h for an odd fill
    // and 00h for an even one: 128 * 41h = 2080h, which leaves 80h.
    frame.push_back(static_cast<std::uint8_t>(128 * fill));
    frame.push_back(0x15);
    return frame;
}

// Builds a 15-byte name frame: 02h, a dollar sign, the eleven characters of the padded name, their
// sum modulo 256 and 04h. The sum leaves out the two leading bytes. The argument must be padded to
// eleven characters, or the check moves away from index 13, where a test overwrites it.
std::vector<std::uint8_t> nameFrame(const std::string& name11) {
    std::vector<std::uint8_t> frame{0x02, '$'};
    unsigned sum = 0;
    for (char c : name11) {
        frame.push_back(static_cast<std::uint8_t>(c));
        sum += static_cast<unsigned char>(c);
    }
    frame.push_back(static_cast<std::uint8_t>(sum));
    frame.push_back(0x04);
    return frame;
}

// Each burst is paired with the words expected for it. In a block frame the data fills indexes 3
// to 130, the check is at 131 and the trailer at 132, so one part can be damaged while the others
// stay right and must still be reported so.
TEST(FrameNames, WhatABurstHoldsInWords) {
    auto damaged = blockFrame(7, 0x41);
    damaged[2] = 0xF9;    // complement of 6
    damaged[131] ^= 1;    // check 81h for 80h
    damaged[132] = 0x00;  // trailer lost
    auto badName = nameFrame("ONE     DAT");
    // The right sum for this name is 25Bh, so 5Bh is what the message must expect.
    badName[13] = 0x00;
    auto withGarbage = blockFrame(2, 0x00);
    // Stray bytes ahead of a frame are passed over without a word, and the frame is still found
    // and named.
    withGarbage.insert(withGarbage.begin(), {0x58, 0xC3});
    auto cut = blockFrame(3, 1);
    cut.resize(60);
    // Sent with two LFs in its data (check 12h); every LF arrives as CR.
    auto lfAsCr = blockFrame(9, 0x41);
    lfAsCr[3] = lfAsCr[4] = 0x0D;
    // The check is worked out for the data as sent: 80h - 82h + 14h = 12h. The data as it arrived
    // sums to 80h - 82h + 1Ah = 18h. Two bytes changed by 3 each explain the difference of 6, and
    // that is what lets the message name the byte map.
    lfAsCr[131] = static_cast<std::uint8_t>(0x80 - 2 * 0x41 + 2 * 0x0A);
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {lfAsCr,
         "block 9: complement right, check 12h wrong, expected 18h, trailer right; byte 0Ah "
         "arrives as 0Dh: something on the path changes bytes (a terminal program's mapping, a "
         "telnet without binary mode)"},
        {blockFrame(1, 0x41), "block 1: complement right, check right, trailer right"},
        {damaged,
         "block 7: complement F9h wrong, expected F8h, check 81h wrong, expected 80h, "
         "trailer 00h wrong, expected 15h"},
        {nameFrame("ONE     DAT"), "name frame ONE.DAT: check right, end right"},
        {nameFrame("README     "), "name frame README: check right, end right"},
        {badName, "name frame ONE.DAT: check 00h wrong, expected 5Bh, end right"},
        {bytes({0x02, 0x25, 0x04}), "end of batch"},
        {bytes({0x04}), "EOT"},
        {bytes({0x06}), "ACK"},
        {bytes({0x15, 0x15}), "NAK; NAK"},
        {bytes({0x18, 0x18}), "CAN; CAN"},
        {withGarbage, "block 2: complement right, check right, trailer right"},
        {cut, "block frame cut short: 60 of 133 bytes"},
        {bytes({0x58, 0xC3, 0x41}), ""},
    };
    for (const auto& [burst, names] : cases) {
        EXPECT_EQ(frameNames(burst), names);
    }
}

// Below a burst, its frames named; the hex rows stay as they were.
TEST(WireTrace, AGoodADamagedAndANameFrameAreNamedBelowTheirHex) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "trace.txt";
    auto damaged = blockFrame(5, 0x20);
    // One flipped bit turns a 20h into 30h. The check sent is 00h, as 128 * 20h is a multiple of
    // 256, and the changed data now sums to 10h.
    damaged[40] ^= 0x10;
    const auto good = blockFrame(4, 0x20);
    const auto name = nameFrame("GAME    BIN");
    {
        WireTrace trace(path.string(), "test trace");
        trace.setByteTime(WireTrace::ByteTime{10.0 / 9600});
        trace.record(microseconds{1000}, "TX", good);
        // All three bursts go the same way, so the long pauses between them are what keeps them
        // apart.
        trace.record(microseconds{200000}, "TX", damaged);
        trace.record(microseconds{400000}, "TX", name);
    }
    const std::vector<std::string> rows = rowsOf(readAll(path));
    // A block frame of 133 bytes takes eight rows of 16 and one of 5, then its naming row. The
    // name frame fits in a single row, with its name below: 22 rows in all.
    ASSERT_EQ(rows.size(), 9u + 1 + 9 + 1 + 1 + 1);
    EXPECT_EQ(rows[0] + "\n", traceRow(microseconds{1000}, "TX", std::span(good).first(16)));
    EXPECT_EQ(rows[8] + "\n", traceRow(microseconds{1000}, "", std::span(good).subspan(128)));
    EXPECT_EQ(rows[9],
              std::string(17, ' ') + "= block 4: complement right, check right, trailer right");
    EXPECT_EQ(rows[19],
              std::string(17, ' ') +
                  "= block 5: complement right, check 00h wrong, expected 10h, trailer right");
    EXPECT_EQ(rows[20] + "\n", traceRow(microseconds{400000}, "TX", std::span(name).first(15)));
    EXPECT_EQ(rows[21], std::string(17, ' ') + "= name frame GAME.BIN: check right, end right");
}

// A note comes after the burst it follows, in the form of the rows that name frames, and the
// next burst begins its own row as ever.
TEST(WireTrace, ANoteFollowsTheBurstInHand) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "trace.txt";
    {
        WireTrace trace(path.string(), "test trace");
        trace.setByteTime(WireTrace::ByteTime{10.0 / 9600});
        trace.record(microseconds{1000}, "RX", bytes({0x06}));
        // The next byte comes 100 us after the ACK in the same direction and would have joined its
        // burst. The note closes that burst first, so two hex rows with names of their own are
        // expected instead of one row naming both.
        trace.note("file DATA.BIN sent: 3 blocks, crc32 0a1b2c3d");
        trace.record(microseconds{1100}, "RX", bytes({0x15}));
    }
    const std::vector<std::string> rows = rowsOf(readAll(path));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0] + "\n", traceRow(microseconds{1000}, "RX", bytes({0x06})));
    EXPECT_EQ(rows[1], std::string(17, ' ') + "= ACK");
    EXPECT_EQ(rows[2], std::string(17, ' ') + "= file DATA.BIN sent: 3 blocks, crc32 0a1b2c3d");
    EXPECT_EQ(rows[3] + "\n", traceRow(microseconds{1100}, "RX", bytes({0x15})));
    EXPECT_EQ(rows[4], std::string(17, ' ') + "= NAK");
}

// Each speed the program sets is noted once; a reply read at the wrong speed is named with the
// speed the partner likely uses, where it was received and only there.
TEST(WireTrace, TheLineSpeedIsNotedAndARepliesMisreadSpeedIsNamed) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "trace.txt";
    {
        WireTrace trace(path.string(), "test trace");
        trace.setLineRate(9600);
        trace.setLineRate(2400);
        // Setting the speed already in force adds no row, which the total of seven rows below
        // confirms.
        trace.setLineRate(2400);
        trace.record(microseconds{1000}, "RX", bytes({0xFE}));
        // The same byte that draws a guess when received gets none when sent: what this end sent
        // was not misread here.
        trace.record(microseconds{20000}, "TX", bytes({0xFE}));
        // 41h gets no guess because neither NAK nor ACK reads as it at 2400, whichever speed it
        // was sent at.
        trace.record(microseconds{40000}, "RX", bytes({0x41}));
        trace.record(microseconds{60000}, "RX", bytes({0xFE, 0xFE, 0xFE, 0xFE, 0xFE}));
    }
    const std::vector<std::string> rows = rowsOf(readAll(path));
    ASSERT_EQ(rows.size(), 7u);
    const std::string indent(17, ' ');
    EXPECT_EQ(rows[0], indent + "= line speed 9600 bit/s");
    EXPECT_EQ(rows[1], indent + "= line speed 2400 bit/s");
    EXPECT_EQ(rows[2] + "\n", traceRow(microseconds{1000}, "RX", bytes({0xFE})));
    EXPECT_EQ(rows[3], indent +
                           "= RX FEh: a NAK sent at 9600 bit/s read at 2400? the partner "
                           "likely uses 9600 bit/s");
    EXPECT_EQ(rows[4] + "\n", traceRow(microseconds{20000}, "TX", bytes({0xFE})));
    EXPECT_EQ(rows[5] + "\n", traceRow(microseconds{40000}, "RX", bytes({0x41})));
    // A burst longer than a misread reply makes is data, not a reply.
    EXPECT_EQ(rows[6] + "\n",
              traceRow(microseconds{60000}, "RX", bytes({0xFE, 0xFE, 0xFE, 0xFE, 0xFE})));
}

// The line simulator's faults stand beside the bytes they struck, and are named below.
TEST(WireTrace, FaultsAreMarkedBesideTheirBytes) {
    // The marks run parallel to the bytes. A mark takes the column just after its byte, where a
    // space would stand, so the columns stay aligned; a byte struck by more than one fault shows a
    // star.
    EXPECT_EQ(traceRow(microseconds{7}, "A>B", bytes({0x01, 'H', 0xFE}),
                       bytes({0, mark::kFlipped, mark::kDroppedBefore | mark::kDoubled})),
              "           7 A>B 01 48~FE*                                        <SOH>H.\n");
    // The counts are per fault, not per byte: the last byte carries two faults and is counted
    // under both.
    EXPECT_EQ(
        marksRow(bytes({0, mark::kFlipped, mark::kFlipped, mark::kGarbage,
                        mark::kSilenceBefore | mark::kPulledBefore})),
        "! ~ flipped bit x2, ? garbage x1, - silence before it x1, | cable pulled before it x1");
    EXPECT_EQ(marksRow(bytes({0, 0})), "");

    testing_support::TempDir dir;
    const auto path = dir.path() / "trace.txt";
    {
        WireTrace trace(path.string(), "test trace");
        trace.record(microseconds{10}, "B>A", bytes({0x15}));
        // Bytes recorded without marks count as having none, so when this marked byte joins the
        // burst one microsecond later its mark still stands beside the second byte. The row of
        // faults comes after the row of names.
        trace.record(microseconds{11}, "B>A", bytes({0x15}), bytes({mark::kDoubled}));
    }
    const std::vector<std::string> rows = rowsOf(readAll(path));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0] + "\n",
              traceRow(microseconds{10}, "B>A", bytes({0x15, 0x15}), bytes({0, mark::kDoubled})));
    EXPECT_EQ(rows[1], std::string(17, ' ') + "= NAK; NAK");
    EXPECT_EQ(rows[2], std::string(17, ' ') + "! + doubled x1");
}

// A frame paced out byte by byte lasts far longer than the gap: it is still one burst.
TEST(WireTrace, TheGapIsCountedFromABurstsLastByte) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "trace.txt";
    {
        WireTrace trace(path.string(), "t");
        trace.setByteTime(WireTrace::ByteTime{10.0 / 9600});  // a gap of 3125 us
        // The four bytes lie 2500 us apart, less than the gap, although the last comes 7500 us
        // after the first. A gap counted from the burst's start would split them.
        for (long at = 0; at <= 7500; at += 2500) {
            trace.record(microseconds{at}, "TX", bytes({0x41}));
        }
        // Only 3000 us have passed since the last byte, so this must neither write the burst nor
        // move the time it is due. The record at 10600 is still inside the gap and joins it.
        trace.idle(microseconds{7500 + 3000});
        EXPECT_EQ(trace.dueAt(), microseconds{7500 + 3125 + 1});
        trace.record(microseconds{7500 + 3100}, "TX", bytes({0x42}));
    }
    const std::vector<std::string> rows = rowsOf(readAll(path));
    ASSERT_EQ(rows.size(), 1u);
    // The row keeps the time of the burst's first byte, not of its last.
    EXPECT_EQ(rows[0] + "\n",
              traceRow(microseconds{0}, "TX", bytes({0x41, 0x41, 0x41, 0x41, 0x42})));
}

TEST(WireTrace, GapIsThreeCharactersAtTheRateAndTwoMillisecondsAtLeast) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "trace.txt";
    WireTrace trace(path.string(), "t");
    // At 300 bit/s three characters take 3 * 33333.3 = 100000 us. At 115200 they would take about
    // 260 us, so the floor of 2000 us applies, as it does when the byte time is zero.
    const std::vector<std::pair<unsigned, long>> cases = {
        {300, 100'000}, {2400, 12'500}, {9600, 3125}, {115200, 2000}, {0, 2000}};
    for (const auto& [rate, gapUs] : cases) {
        trace.setByteTime(WireTrace::ByteTime{rate == 0 ? 0.0 : 10.0 / rate});
        trace.record(microseconds{0}, "TX", bytes({1}));
        EXPECT_EQ(trace.dueAt(), microseconds{gapUs + 1}) << rate;
        // Writes the burst out, so that the next rate starts with none in hand and the times can
        // begin at 0 again.
        trace.idle(microseconds{gapUs + 1});
        EXPECT_EQ(trace.dueAt(), Micros::max()) << rate;
    }
}

TEST(WireTrace, AFileThatCannotBeMadeIsNamedInTheError) {
    try {
        WireTrace trace("/nonexistent-dir/trace.txt", "t");
        FAIL() << "no error";
    } catch (const TraceError& error) {
        EXPECT_NE(error.message.find("/nonexistent-dir/trace.txt"), std::string::npos);
    }
}

// What a child process made of a trace at the path, or nullopt when it was still waiting
// after two seconds.
std::optional<std::string> traceOpenedInChild(const std::string& path) {
    // Opening a FIFO for writing can block until a reader comes. The attempt is made in a child
    // process so that a wait there cannot hang the test run, and the outcome comes back through a
    // pipe.
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::string outcome = "opened";
        try {
            // The trace is destroyed at the end of the try block, so its heading is written out
            // before the outcome is reported.
            WireTrace trace(path, "t");
        } catch (const TraceError& error) {
            outcome = error.message;
        }
        [[maybe_unused]] auto written = ::write(pipeFds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // With WNOHANG the call returns 0 while the child still runs, which lets the loop watch the
    // deadline. After the deadline the child is killed and then waited for, so that no zombie
    // stays behind.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(pipeFds[0]);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    char text[256];
    const auto length = ::read(pipeFds[0], text, sizeof text);
    ::close(pipeFds[0]);
    // A failed read returns -1, which is taken as an empty text rather than turned into a huge
    // length.
    return std::string(text, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
}

TEST(WireTrace, AFifoThatNobodyReadsIsRefusedAtOnce) {
    testing_support::TempDir dir;
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(traceOpenedInChild(fifo), "--trace " + fifo + ": a FIFO that no program reads");

    // With a reader it is written as a file would be.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Opening the read end with O_NONBLOCK succeeds without a writer. The descriptor stays open
    // until the heading is read, since a pipe keeps its bytes after the writer has gone only while
    // some end is open.
    ASSERT_GE(reader, 0);
    EXPECT_EQ(traceOpenedInChild(fifo), "opened");
    char first[2] = {};
    EXPECT_EQ(::read(reader, first, 2), 2);
    EXPECT_EQ(std::string(first, 2), "# ");
    ::close(reader);
}

// On Linux, writes to /dev/full fail as if the disk had no room. The turn from TX to RX ends the
// first burst while the trace is still open, so the failure can be asked for before destruction.
// Recording goes on without throwing, and the error names the path.
TEST(WireTrace, AFullDiskStopsTheTraceAndSaysSo) {
    {
        WireTrace trace("/dev/full", "t");
        trace.record(microseconds{0}, "TX", bytes({1}));
        trace.record(microseconds{0}, "RX", bytes({2}));
        EXPECT_TRUE(trace.failed());
        EXPECT_NE(trace.error().find("/dev/full"), std::string::npos);
    }
}

}  // namespace
}  // namespace trace
