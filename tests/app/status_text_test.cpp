#include "app/status_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

using std::chrono::milliseconds;
using Role = protocol::TransferProgress::Role;

const auto kT0 = std::chrono::steady_clock::time_point{} + std::chrono::hours{1};

host::LineStatus line(std::string address, host::LineState state, unsigned rate) {
    host::LineStatus status;
    status.address = std::move(address);
    status.state = state;
    status.bitRate = rate;
    return status;
}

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
        // 9,000 bytes in 10 s after the first block: 900 B/s, 10,000 bytes left: 0:11.
        {"sending", line("/dev/pts/3", LineState::Open, 9600),
         moving(Role::Sending, 20000, 1000, 10000), milliseconds{10000},
         "COM1 /dev/pts/3 open 9600 bps | send DATA.BIN 10000/20000 B 50% 900 B/s 0:11 left"},
        {"receiving: no size, no time left", line("/dev/pts/4", LineState::Open, 9600),
         moving(Role::Receiving, std::nullopt, 128, 2048), milliseconds{2000},
         "COM1 /dev/pts/4 open 9600 bps | receive DATA.BIN 2048 B 960 B/s"},
        {"an empty file", line("/dev/pts/4", LineState::Open, 9600), moving(Role::Sending, 0, 0, 0),
         milliseconds{0}, "COM1 /dev/pts/4 open 9600 bps | send DATA.BIN 0/0 B"},
        {"a long address loses its start",
         line("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", LineState::Open,
              9600),
         moving(Role::Sending, 20000, 1000, 10000), milliseconds{10000},
         "COM1 ...I-if00-port0 open 9600 bps | send DATA.BIN 10000/20000 B 50% 900 B/s 0:11 left"},
        {"a short address stays whole", line("/dev/pts/3", LineState::Open, 115200),
         moving(Role::Sending, 4194176, 128, 1048576), milliseconds{10000},
         "COM1 /dev/pts/3 open 115200 bps | send DATA.BIN 1048576/4194176 B 25% 104845 B/s 0:30 "
         "left"},
    };
    for (const StatusCase& c : cases) {
        const std::string text = statusText(c.line, c.progress, kT0 + c.since);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(StatusText, AStoppedTraceIsShown) {
    host::LineStatus status = line("/dev/pts/3", host::LineState::Open, 9600);
    status.traceError = "--trace /x: No space left on device";
    EXPECT_EQ(statusText(status, {}, kT0), "COM1 /dev/pts/3 open 9600 bps | trace stopped");
}

}  // namespace
}  // namespace app
