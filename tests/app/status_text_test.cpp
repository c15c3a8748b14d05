/*
 * Pins the one-row status text made from the state of the line, the transfer, the time and, when
 * given, the last finished file. The tests build these by hand with line(), moving() and ended(),
 * and count time from a fixed instant, so rates and times left are the same on every run. Many of
 * the rows are about what gives way when 80 columns are too few: the address is shortened or left
 * out, the file name is dropped, and the figures stay.
 */
#include "app/status_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

using std::chrono::milliseconds;
using Role = protocol::TransferProgress::Role;

// A fixed instant, so no test depends on the real clock; the first block of a moving() transfer
// falls on it.
const auto kT0 = std::chrono::steady_clock::time_point{} + std::chrono::hours{1};

host::LineStatus line(std::string address, host::LineState state, unsigned rate) {
    host::LineStatus status;
    status.address = std::move(address);
    status.state = state;
    status.bitRate = rate;
    return status;
}

// The rate counts from the first block and not from zero: moved() marks firstBytes at kT0, and
// bytes, set afterwards, is the total at the time asked about. With 128, 768 and 760 ms that is
// 640 bytes in 0.76 s, or 842 B/s. An empty size is a length not known.
protocol::TransferProgress moving(Role role, std::optional<std::uint64_t> size,
                                  std::uint64_t firstBytes, std::uint64_t bytes) {
    protocol::TransferProgress progress;
    progress.role = role;
    progress.name = "DATA.BIN";
    progress.size = size;
    progress.moved(firstBytes, kT0);
    progress.bytes = bytes;
    return progress;
}

struct StatusCase {
    const char* name;
    host::LineStatus line;
    protocol::TransferProgress progress;
    milliseconds since;  // after the first block
    std::string text;
};

TEST(StatusText, LineAndTransferAsTheOperatorSeesThem) {
    using host::LineState;
    // Percentages are cut and rates rounded: 256 of 20000 is 1.28 and shows as 1%, while 1048448
    // bytes in 10 s are 104844.8 and show as 104845 B/s. At 400 ms there is no rate yet. Without a
    // size there is neither percentage nor time left, and a size of 0 shows 0/0 B with no
    // percentage, as there is nothing to divide by.
    const std::vector<StatusCase> cases = {
        {"idle",
         line("/dev/ttyUSB0", LineState::Open, 9600),
         {},
         milliseconds{0},
         "COM1 /dev/ttyUSB0 open 9600 bps"},
        {"down",
         line("tcp:10.0.0.1:4000", LineState::Down, 2400),
         {},
         milliseconds{0},
         "COM1 tcp:10.0.0.1:4000 down 2400 bps"},
        {"refused",
         line("rfc2217://h:7000", LineState::SpeedRefused, 9600),
         {},
         milliseconds{0},
         "COM1 rfc2217://h:7000 remote speed refused 9600 bps"},
        {"no rate yet",
         line("/dev/pts/3", LineState::Reconnecting, 0),
         {},
         milliseconds{0},
         "COM1 /dev/pts/3 reconnecting"},
        {"lost for good",
         line("/dev/pts/5", LineState::Lost, 9600),
         {},
         milliseconds{0},
         "COM1 /dev/pts/5 lost 9600 bps"},
        {"sending, too early for a rate", line("/dev/pts/3", LineState::Open, 9600),
         moving(Role::Sending, 20000, 128, 256), milliseconds{400},
         "COM1 /dev/pts/3 open 9600 bps | send DATA.BIN 256/20000 B 1%"},
        // 9,000 bytes in 10 s after the first block: 900 B/s, 10,000 bytes left: 0:11. The
        // whole row would take 83 columns: the address gives way to its end.
        {"sending", line("/dev/pts/3", LineState::Open, 9600),
         moving(Role::Sending, 20000, 1000, 10000), milliseconds{10000},
         "COM1 pts/3 open 9600 bps | send DATA.BIN 10000/20000 B 50% 900 B/s 0:11 left"},
        {"receiving: no size, no time left", line("/dev/pts/4", LineState::Open, 9600),
         moving(Role::Receiving, std::nullopt, 128, 2048), milliseconds{2000},
         "COM1 /dev/pts/4 open 9600 bps | receive DATA.BIN 2048 B 960 B/s"},
        {"an empty file", line("/dev/pts/4", LineState::Open, 9600), moving(Role::Sending, 0, 0, 0),
         milliseconds{0}, "COM1 /dev/pts/4 open 9600 bps | send DATA.BIN 0/0 B"},
        {"a long address loses its start",
         line("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", LineState::Open,
              9600),
         moving(Role::Sending, 20000, 1000, 10000), milliseconds{10000},
         "COM1 ...85BI-if00-port0 open 9600 bps | send 10000/20000 B 50% 900 B/s 0:11 left"},
        {"big figures: the file name gives way too", line("/dev/pts/3", LineState::Open, 115200),
         moving(Role::Sending, 4194176, 128, 1048576), milliseconds{10000},
         "COM1 pts/3 open 115200 bps | send 1048576/4194176 B 25% 104845 B/s 0:30 left"},
    };
    // The long address gets just the columns left over once the name is dropped, which fills its
    // row to exactly 80. With the big figures, keeping the name would take 85 columns, and the
    // full /dev/pts/3 without the name 81, so both give way.
    for (const StatusCase& c : cases) {
        const std::string text = statusText(c.line, c.progress, kT0 + c.since);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// Every state with the longest addresses users have fits 80 columns: the address gives way
// first, to its recognisable end, and every figure of the full row is still there.
TEST(StatusText, FitsEightyColumnsInEveryStateWithTheFiguresWhole) {
    using host::LineState;
    const std::vector<std::string> addresses = {
        "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0",
        "rfc2217://[fd00::1234:5678]:27217", "rfc2217://127.0.0.1:27217", "/dev/ttyUSB0"};
    struct State {
        const char* name;
        LineState state;
        unsigned rate;
        protocol::TransferProgress progress;
        milliseconds since;
        bool traceStopped;
    };
    const std::vector<State> states = {
        {"idle", LineState::Open, 9600, {}, milliseconds{0}, false},
        {"down", LineState::Down, 2400, {}, milliseconds{0}, false},
        {"lost", LineState::Lost, 9600, {}, milliseconds{0}, false},
        {"reconnecting, no rate set", LineState::Reconnecting, 0, {}, milliseconds{0}, false},
        {"speed refused", LineState::SpeedRefused, 9600, {}, milliseconds{0}, false},
        {"sending", LineState::Open, 9600, moving(Role::Sending, 20000, 128, 768),
         milliseconds{760}, false},
        {"sending a big file", LineState::Open, 9600, moving(Role::Sending, 12345678, 128, 1234560),
         milliseconds{1286000}, false},
        {"receiving", LineState::Open, 9600, moving(Role::Receiving, std::nullopt, 128, 204800),
         milliseconds{213333}, false},
        {"sending while reconnecting", LineState::Reconnecting, 9600,
         moving(Role::Sending, 20000, 128, 768), milliseconds{760}, false},
        {"sending, speed refused, trace stopped", LineState::SpeedRefused, 9600,
         moving(Role::Sending, 12345678, 128, 1234560), milliseconds{1286000}, true},
        {"receiving while reconnecting, trace stopped", LineState::Reconnecting, 9600,
         moving(Role::Receiving, 4194176, 128, 1048576), milliseconds{1092000}, true},
    };
    // Splits at single blanks; min() turns the npos after the last word into the end of the text.
    // Two blanks in a row would give an empty word, which has no digit and is passed over below.
    const auto words = [](const std::string& text) {
        std::vector<std::string> all;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = std::min(text.find(' ', at), text.size());
            all.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return all;
    };
    // Four addresses by eleven states make 44 rows; the trace names the pair when one fails.
    for (const std::string& address : addresses) {
        for (const State& s : states) {
            SCOPED_TRACE(std::string(s.name) + " at " + address);
            host::LineStatus status = line(address, s.state, s.rate);
            if (s.traceStopped) {
                status.traceError = "--trace /x: No space left on device";
            }
            const std::string text = statusText(status, s.progress, kT0 + s.since);
            EXPECT_LE(text.size(), kStatusWidth) << text;
            // The figures: every word of the full row that holds a digit, the rate included.
            host::LineStatus bare = status;
            // A one-column address leaves more room for the figures, so this row serves as the
            // list of what the real one must still show.
            bare.address = "X";
            for (const std::string& word : words(statusText(bare, s.progress, kT0 + s.since))) {
                // COM1 holds a digit but may be dropped, as in the bracketed address's row of the
                // next test. DATA.BIN has no digit, so the file name may go as well.
                if (word.find_first_of("0123456789") != std::string::npos && word != "X" &&
                    word != "COM1") {
                    // Blanks on both sides make this a whole-word match, so 960 is not found
                    // inside 9600. Those added around text let its first and last words match.
                    EXPECT_NE((" " + text + " ").find(" " + word + " "), std::string::npos)
                        << "'" << word << "' is missing from: " << text;
                }
            }
        }
    }
}

// What is left of a long address is still what a user knows it by.
TEST(StatusText, ALongAddressGivesWayToWhatAUserRecognises) {
    using host::LineState;
    const auto sending = moving(Role::Sending, 20000, 128, 768);
    // Once the name is dropped, the bracketed address without its scheme would still take 82
    // columns, so COM1 goes too and 77 are left. The by-id path is cut from the front, behind
    // three dots, to exactly 80. The host name would need 84 even without COM1, so it is left out
    // whole and COM1 stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"rfc2217://127.0.0.1:27217",
         "COM1 127.0.0.1:27217 open 9600 bps | send 768/20000 B 3% 842 B/s 0:23 left"},
        {"rfc2217://[fd00::1234:5678]:27217",
         "[fd00::1234:5678]:27217 open 9600 bps | send 768/20000 B 3% 842 B/s 0:23 left"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0",
         "COM1 ..._A12345-if00-port0 open 9600 bps | send 768/20000 B 3% 842 B/s 0:23 left"},
        {"/dev/pts/3",
         "COM1 /dev/pts/3 open 9600 bps | send DATA.BIN 768/20000 B 3% 842 B/s 0:23 left"},
        {"/dev/pts/12345678901234",
         "COM1 pts/12345678901234 open 9600 bps | send 768/20000 B 3% 842 B/s 0:23 left"},
        {"tcp:serial-server.example.org:4001",
         "COM1 open 9600 bps | send 768/20000 B 3% 842 B/s 0:23 left"},
    };
    for (const auto& [address, row] : cases) {
        EXPECT_EQ(
            statusText(line(address, LineState::Open, 9600), sending, kT0 + milliseconds{760}),
            row);
    }
    // Address and name are both gone here, and the receive shows no time left although its size is
    // known. 1048448 bytes in 1092 s make the 960 B/s.
    EXPECT_EQ(
        statusText(line("rfc2217://[fd00::1234:5678]:27217", LineState::SpeedRefused, 9600),
                   moving(Role::Receiving, 4194176, 128, 1048576), kT0 + milliseconds{1092000}),
        "COM1 remote speed refused 9600 bps | receive 1048576/4194176 B 25% 960 B/s");
}

// Once a file has gone, the row keeps its CRC-32 when it arrived, until the next one is on
// the line: an operator compares it with the other end's row.
TEST(StatusText, TheLastFileThatArrivedWithItsCrc) {
    using protocol::FinishedFile;
    using protocol::Outcome;
    const auto ended = [](Role role, Outcome outcome) {
        FinishedFile file;
        file.name = "DATA.BIN";
        file.role = role;
        file.outcome = outcome;
        file.bytes = 384;
        // The leading zero has to survive: the row prints eight lower-case digits, 0a1b2c3d.
        file.crc = 0x0A1B2C3Du;
        return file;
    };
    const host::LineStatus open = line("/dev/pts/3", host::LineState::Open, 9600);
    struct Case {
        const char* name;
        std::optional<FinishedFile> last;
        protocol::TransferProgress progress;
        std::string text;
    };
    // A file that was aborted or has no role leaves no trace in the row, and a transfer under way
    // takes the place of the finished one.
    const std::vector<Case> cases = {
        {"sent",
         ended(Role::Sending, Outcome::Delivered),
         {},
         "COM1 /dev/pts/3 open 9600 bps | sent DATA.BIN crc32 0a1b2c3d"},
        {"received",
         ended(Role::Receiving, Outcome::Delivered),
         {},
         "COM1 /dev/pts/3 open 9600 bps | received DATA.BIN crc32 0a1b2c3d"},
        {"aborted: nothing to compare",
         ended(Role::Receiving, Outcome::RemoteAbort),
         {},
         "COM1 /dev/pts/3 open 9600 bps"},
        {"never on the line",
         ended(Role::None, Outcome::Delivered),
         {},
         "COM1 /dev/pts/3 open 9600 bps"},
        {"the next file on the line", ended(Role::Sending, Outcome::Delivered),
         moving(Role::Sending, 20000, 128, 256),
         "COM1 /dev/pts/3 open 9600 bps | send DATA.BIN 256/20000 B 1%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusText(open, c.progress, kT0 + milliseconds{400}, c.last), c.text) << c.name;
    }
    // The name gives way before the CRC does.
    FinishedFile longName = ended(Role::Receiving, Outcome::Delivered);
    // Forty letters would take the row to 85 columns even without an address. The name goes whole,
    // not cut, and the address is shortened to 35 columns, which fills the row to exactly 80.
    longName.name = std::string(40, 'N');
    EXPECT_EQ(statusText(line("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                              host::LineState::Open, 9600),
                         {}, kT0, longName),
              "COM1 ...32R_USB_UART_A50285BI-if00-port0 open 9600 bps | received crc32 0a1b2c3d");
}

TEST(StatusText, AStoppedTraceIsShown) {
    host::LineStatus status = line("/dev/pts/3", host::LineState::Open, 9600);
    // Only the fact is shown; the reason held in traceError stays out of the row.
    status.traceError = "--trace /x: No space left on device";
    EXPECT_EQ(statusText(status, {}, kT0), "COM1 /dev/pts/3 open 9600 bps | trace stopped");
}

}  // namespace
}  // namespace app
