/*
 * Tests the line check from its arithmetic to its wording: how returned bytes are laid against the
 * 256 values sent, what a reply delay costs at each speed, what the reports and the status say,
 * and which options are taken. The inputs are built by hand, so no serial line is needed. Small
 * helpers make the returned bytes, the finished speed checks and the argument vectors that the
 * tests share. Many expectations compare printed text exactly, so a change of wording, rounding or
 * line breaks in the reports shows up here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/check_line_options.h"
#include "app/check_line_report.h"
#include "app/echo_compare.h"
#include "app/host_options.h"
#include "app/turnaround_cost.h"
#include "support/case_name.h"
#include "text/word_wrap.h"

namespace {

using app::ChangedValue;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::microseconds;
using namespace std::chrono_literals;

// The 256 values as a path that does `change` to them would give them back.
template <typename Change>
Bytes through(Change change) {
    // The change appends what comes back for one value: nothing for a value swallowed, one byte
    // for a value kept or altered, two for one that grew. The result may therefore be shorter or
    // longer than 256 bytes.
    Bytes out;
    for (const std::uint8_t value : app::allByteValues()) {
        change(value, out);
    }
    return out;
}

struct PathCase {
    const char* name;
    Bytes received;
    std::size_t changed;  // values that came back otherwise
    std::string words;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name and not
// its bytes.
std::ostream& operator<<(std::ostream& out, const PathCase& c) {
    return out << c.name;
}

class EchoPaths : public testing::TestWithParam<PathCase> {};

// What came back is laid against what went out as a person would read it.
TEST_P(EchoPaths, TellWhatCameBackOtherwise) {
    const PathCase& c = GetParam();
    const auto changed = app::changedValues(app::allByteValues(), c.received);
    EXPECT_EQ(changed.size(), c.changed);
    EXPECT_EQ(app::changedWords(changed), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EchoPaths,
    testing::Values(
        PathCase{"clean", app::allByteValues(), 0, ""},
        PathCase{"lf_to_cr",
                 through([](std::uint8_t v, Bytes& out) { out.push_back(v == 0x0A ? 0x0D : v); }),
                 1, "0Ah as 0Dh"},
        PathCase{"text_mode_copy", through([](std::uint8_t v, Bytes& out) {
                     // Only 0Ah counts as changed, though 257 bytes come back: the 0Dh put in
                     // front belongs to the 0Ah behind it, and the 0Dh sent as a value of its own
                     // is still found in its place.
                     if (v == 0x0A) {
                         out.push_back(0x0D);
                     }
                     out.push_back(v);
                 }),
                 1, "0Ah as 0Dh 0Ah"},
        PathCase{"telnet_doubling_and_xon_swallowed", through([](std::uint8_t v, Bytes& out) {
                     // A loss and two doublings in one path: 256 - 1 + 2 = 257 bytes come back.
                     // The comparison has to find its place again after each of them, or every
                     // later value would count as changed.
                     if (v == 0x11) {
                         return;
                     }
                     out.push_back(v);
                     if (v == 0xFF || v == 0x41) {
                         out.push_back(v);
                     }
                 }),
                 3, "11h vanished, 41h as 41h 41h, FFh as FFh FFh"},
        PathCase{"seven_bits", through([](std::uint8_t v, Bytes& out) {
                     // The 128 values from 80h up lose their top bit and 20h comes back as 21h,
                     // which makes 129. The words sum up the 128 in one phrase and still name 20h
                     // by itself.
                     out.push_back(v == 0x20 ? 0x21 : static_cast<std::uint8_t>(v & 0x7F));
                 }),
                 129,
                 "every value from 80h up as itself less 80h (the path carries 7 bits), 20h as "
                 "21h"},
        PathCase{"last_values_lost",
                 [] {
                     Bytes out = app::allByteValues();
                     // Keeps 00h to FDh, so the bytes run out before the values do and the two
                     // left over count as vanished.
                     out.resize(254);
                     return out;
                 }(),
                 2, "FEh vanished, FFh vanished"},
        PathCase{"extra_bytes_at_the_end",
                 [] {
                     Bytes out = app::allByteValues();
                     // No later value is left to claim the extra byte, so it is counted with FFh,
                     // the last one sent.
                     out.push_back(0x15);
                     return out;
                 }(),
                 1, "FFh as FFh 15h"}),
    testing_support::CaseName());

TEST(EchoWords, ALongListEndsInHowManyMore) {
    std::vector<ChangedValue> changed;
    for (std::uint8_t v = 0; v < 20; ++v) {
        // An empty list of received bytes is what makes a value read as vanished.
        changed.push_back({v, {}});
    }
    // The limit of 2 is the number of values spelled out; the other 20 - 2 = 18 are only counted.
    const std::string words = app::changedWords(changed, 2);
    EXPECT_EQ(words, "00h vanished, 01h vanished, and 18 more");
}

// The ceiling and the costs follow from the frame: 128 data bytes in 133 + 1 bytes' time.
TEST(TurnaroundCost, FollowsFromTheBlockAndItsReply) {
    EXPECT_DOUBLE_EQ(app::protocolCeiling(), 128.0 / 134.0);
    EXPECT_DOUBLE_EQ(app::blockEfficiency(9600, 0us), 128.0 / 134.0);
    // Ten bits at 9600 bit/s take 1041.67 us, which is rounded to the nearest microsecond; at 50
    // bit/s the time is exact.
    EXPECT_EQ(app::byteTime(9600), 1042us);
    EXPECT_EQ(app::byteTime(50), 200000us);
    // A 16 ms latency timer at 9600 bit/s: a block cycle of 134 bytes' time plus 16 ms.
    const double cycle = 134 * 10.0 / 9600 + 0.016;
    // In numbers, 133.3 ms of data in a cycle of 139.6 + 16 = 155.6 ms gives 0.857.
    EXPECT_NEAR(app::blockEfficiency(9600, 16000us), 128 * 10.0 / 9600 / cycle, 1e-12);
    EXPECT_LT(app::blockEfficiency(9600, 16000us), 0.86) << "about 10 points below the ceiling";
    // At 300 bit/s the cycle is about 4467 ms before the delay, so 16 ms more only brings the
    // share from 0.955 to 0.952.
    EXPECT_GT(app::blockEfficiency(300, 16000us), 0.94) << "a slow line hardly notices it";
}

TEST(TurnaroundCost, TheSpeedsNotMeasuredTakeTheNearestOnesDelay) {
    // The rows cover all ten line speeds, fastest first, whatever was measured; 300 is therefore
    // at index 5 and 50 at the end.
    const auto rows = app::costRows({{9600, 16000us}, {300, 2000us}});
    ASSERT_EQ(rows.size(), 10U);
    EXPECT_EQ(rows.front().bitsPerSecond, 9600U);
    EXPECT_TRUE(rows.front().measured);
    EXPECT_EQ(rows[1].bitsPerSecond, 4800U);
    EXPECT_FALSE(rows[1].measured);
    // Nearest cannot mean the plain difference: 4800 is 4500 away from 300 and 4800 away from
    // 9600. By ratio 9600 is nearer, a factor of 2 against 16.
    EXPECT_EQ(rows[1].delay, 16000us);
    EXPECT_EQ(rows[5].bitsPerSecond, 300U);
    EXPECT_EQ(rows[5].delay, 2000us);
    EXPECT_EQ(rows.back().delay, 2000us) << "50 is nearer 300 than 9600";
    // With no measurement there is no delay to borrow, so the table has no rows at all.
    EXPECT_TRUE(app::costRows({}).empty());
    const std::string table = app::costTable(rows);
    // The last column is the distance from the ceiling in percentage points: 95.5 - 85.7 = 9.8.
    EXPECT_NE(table.find("     9600    16.0 ms       85.7%           9.8 points\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("* not measured"), std::string::npos);
}

// Every line of a report fits a terminal of 80 columns.
void expectWithinColumns(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // EXPECT lets the loop go on, so every line that is too long is named in one run.
        EXPECT_LE(line.size(), text::kColumns) << line;
    }
}

// A finished check whose median turnaround is the one given. The five samples lie at -200, 0, 0,
// +300 and +5000 us around it; the one slow sample would pull a mean up by 1020 us but leaves the
// median alone.
app::SpeedCheck echoed(unsigned bps, Bytes received, microseconds turnaround,
                       microseconds valuesTime) {
    app::SpeedCheck check;
    check.bitsPerSecond = bps;
    check.turnarounds = {turnaround + 300us, turnaround, turnaround - 200us, turnaround,
                         turnaround + 5000us};
    check.valuesSent = true;
    check.received = std::move(received);
    check.valuesTime = valuesTime;
    return check;
}

TEST(CheckReport, SaysWhatEachSpeedShowed) {
    const app::SpeedCheck clean = echoed(9600, app::allByteValues(), 17042us, 283000us);
    EXPECT_EQ(app::medianOf(clean.turnarounds), 17042us);
    EXPECT_TRUE(app::keepsSpeed(clean));
    // The byte's own 1042 us are taken off the turnaround: 17042 - 1042 = 16000.
    EXPECT_EQ(app::delayOf(clean), 16000us);
    // The 266.8 ms on the wire are 256 times the rounded 1042 us. The 283.0 ms measured are no
    // shorter than that, which fits a line that keeps its speed.
    EXPECT_EQ(app::speedReport(clean),
              "9600 bit/s: all 256 values came back unchanged, in 283.0 ms (266.8 ms on the\n"
              "wire).\n"
              "  Turnaround of one byte: 17.0 ms (median of 5), 16.0 ms beyond the byte's own\n"
              "  1.0 ms on the wire.\n");

    // Over a pseudo-terminal the speed goes nowhere: the whole turnaround is delay.
    Bytes mapped = app::allByteValues();
    // The index is the value itself, because the values are sent in ascending order from 00h.
    mapped[0x0A] = 0x0D;
    // At 2400 bit/s 256 bytes need about 1067 ms, so 3 ms shows that nothing paces them. Taking a
    // byte's 4.2 ms off a turnaround of 0.1 ms would leave a negative delay.
    const app::SpeedCheck unpaced = echoed(2400, mapped, 100us, 3000us);
    EXPECT_FALSE(app::keepsSpeed(unpaced));
    EXPECT_EQ(app::delayOf(unpaced), 100us);
    const std::string text = app::speedReport(unpaced);
    EXPECT_NE(text.find("2400 bit/s: 1 value of the 256 came back otherwise: 0Ah as 0Dh."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("this line\n  does not run at the speed"), std::string::npos) << text;
    expectWithinColumns(text);

    app::SpeedCheck silent;
    silent.bitsPerSecond = 300;
    // The wait is printed in seconds with one decimal, so 1.067 s reads 1.1 s.
    silent.wait = 1067000us;
    EXPECT_EQ(app::speedReport(silent),
              "300 bit/s: nothing came back within 1.1 s: no loopback plug on the line, no far\n"
              "end that echoes, or a dead line.\n");
}

TEST(CheckReport, TheStatusSaysWhetherEveryValueCameBack) {
    const app::SpeedCheck clean = echoed(9600, app::allByteValues(), 1000us, 270000us);
    Bytes lost = app::allByteValues();
    lost.pop_back();
    const app::SpeedCheck changed = echoed(4800, lost, 1000us, 540000us);
    app::SpeedCheck silent;
    silent.bitsPerSecond = 2400;
    app::SpeedCheck erred = clean;
    // Every value came back here, yet one line error is enough to deny the speed a full pass.
    erred.lineErrors = 1;
    EXPECT_EQ(app::checkStatus({clean}), app::kAllDelivered);
    EXPECT_EQ(app::checkStatus({clean, changed}), app::kValuesChanged);
    EXPECT_EQ(app::checkStatus({clean, silent}), app::kValuesChanged)
        << "a speed at which nothing came back";
    EXPECT_EQ(app::checkStatus({erred}), app::kValuesChanged);
    // This status needs silence at every speed; the case above, with one speed that answered,
    // gives the milder one.
    EXPECT_EQ(app::checkStatus({silent, silent}), app::kNothingBack);
}

TEST(CheckReport, AnAdapterThatHoldsBytesGetsTheUdevRule) {
    // The facts are taken twice, as found and while the port is held, so the report can show what
    // the program changed for its own time only.
    host::AdapterFacts found{"ttyUSB0", "ftdi_sio", true, 16, std::nullopt};
    host::AdapterFacts held = found;
    held.latencyTimerMs = 1;
    const std::string text =
        app::adapterReport("/dev/serial/by-id/usb-FTDI-if00", found, held, true);
    EXPECT_EQ(text,
              "Device /dev/serial/by-id/usb-FTDI-if00 (ttyUSB0): driver ftdi_sio, a USB\n"
              "adapter.\n"
              "  Latency timer: 16 ms as found, 1 ms while this program holds the port.\n"
              "  Low-latency mode: on while this program holds the port.\n"
              "  A latency timer of 16 ms holds each reply that long; the example udev rule\n"
              "  /usr/share/doc/tavren/examples/99-tavren-ftdi.rules sets 1 ms for every FTDI\n"
              "  adapter and every program:\n"
              "    SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"\n");

    // The timer is already at 1 ms as found, so there is nothing for a rule to improve and the
    // report must not mention one.
    const host::AdapterFacts quick{"ttyUSB0", "ftdi_sio", true, 1, std::nullopt};
    EXPECT_EQ(app::adapterReport("/dev/ttyUSB0", quick, quick, true).find("udev"),
              std::string::npos);

    const host::AdapterFacts uart{"ttyS0", "serial8250", false, std::nullopt, 8};
    // An absent low-latency value means that the driver lacks the mode, which is told apart from
    // on and off.
    const std::string serial = app::adapterReport("/dev/ttyS0", uart, uart, std::nullopt);
    EXPECT_NE(serial.find("Device /dev/ttyS0: driver serial8250.\n"), std::string::npos) << serial;
    EXPECT_NE(serial.find("Low-latency mode: the driver has none."), std::string::npos);
    EXPECT_NE(serial.find("Receive trigger: 8 bytes; a lone reply byte waits out"),
              std::string::npos)
        << serial;
    expectWithinColumns(serial);
    // Once the trigger differs between the two sets of facts, the report gives both numbers, as it
    // does for the latency timer.
    host::AdapterFacts lowered = uart;
    lowered.receiveTrigger = 1;
    EXPECT_NE(app::adapterReport("/dev/ttyS0", uart, lowered, false)
                  .find("Receive trigger: 8 bytes as found, 1 byte while this program holds the "
                        "port."),
              std::string::npos);
}

// The line the report prints is the rule the package ships.
TEST(CheckReport, TheRuleLineIsTheShippedRule) {
    // If the file cannot be opened, the loop ends at once and the test fails, so a wrong path does
    // not pass unnoticed. Whole lines are compared, so the rule must stand alone on its line.
    std::ifstream file(TAVREN_UDEV_RULE);
    std::string line;
    bool found = false;
    while (std::getline(file, line)) {
        found = found || line == app::kLatencyRule;
    }
    EXPECT_TRUE(found);
}

// The pointers lead into the caller's strings, so the words must outlive the vector and stay
// unchanged while it is used. The closing null follows the convention for argv and is not counted:
// callers pass the number of words as argc.
std::vector<char*> argvOf(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

TEST(CheckLineOptions, TakeSpeedsOnceEachAndAMachine) {
    std::vector<std::string> words{"check-line", "--com1",    "/dev/ttyUSB0", "--speed",
                                   "2400",       "--machine", "ibm",          "--speed",
                                   "9600",       "--speed",   "2400"};
    auto argv = argvOf(words);
    const auto options = app::parseCheckLineOptions(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(options.host.com1, "/dev/ttyUSB0");
    EXPECT_EQ(options.machine, 3);
    // Speeds are kept as their place in the list of ten, counted from 1: 2400 is the 8th and 9600
    // the 10th. The second 2400 adds nothing.
    EXPECT_EQ(options.speedIndexes, (std::vector<int>{8, 10}));
}

TEST(CheckLineOptions, RefuseWhatTheyCannotDo) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"check-line", "--speed", "19200"}, "--speed wants one of 50 75 110"},
        {{"check-line", "--com1", "-"}, "check-line writes its report to standard output"},
        {{"check-line", "extra"}, "check-line takes no 'extra'"},
        {{"check-line", "--overwrite"}, "unknown option '--overwrite'"},
        {{"check-line", "--machine", "9"}, "--machine wants 1 to 4"},
        {{"check-line", "--speed"}, "option '--speed' wants a value"},
    };
    // Each case is copied, because argvOf needs strings it can hand out as writable pointers.
    for (auto [words, message] : cases) {
        auto argv = argvOf(words);
        try {
            app::parseCheckLineOptions(static_cast<int>(words.size()), argv.data());
            // Reached only when the parser accepted the words; the option under test then names
            // the case.
            ADD_FAILURE() << words[1];
        } catch (const app::OptionError& error) {
            // Only the beginning is compared, which leaves the rest of a message, such as the
            // remaining speeds, free to change.
            EXPECT_TRUE(error.message.starts_with(message)) << error.message;
        }
    }
}

}  // namespace
