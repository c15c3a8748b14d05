#include "app/check_line.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/check_line_options.h"
#include "app/check_line_report.h"
#include "app/command_settings.h"
#include "app/host_session.h"
#include "app/keyless_terminal.h"
#include "app/standard_output.h"
#include "app/turnaround_cost.h"
#include "files/disk.h"
#include "files/dos.h"
#include "host/line/adapter_facts.h"
#include "host/line/line_status.h"
#include "host/services/signals.h"
#include "serial/io_port.h"
#include "serial/line_quiet.h"
#include "serial/uart.h"
#include "settings/line_speeds.h"
#include "text/word_wrap.h"
#include "version.h"

namespace app {

namespace {

using std::chrono::microseconds;
using namespace std::chrono_literals;

constexpr int kSamples = 5;
// Alternate bits: a byte that a wrong speed or a lost bit would change.
constexpr std::uint8_t kSampleByte = 0x55;
// A line that babbles is not listened to for ever.
constexpr std::size_t kMostReceived = 4 * 256;
constexpr int kSettleRounds = 20;
constexpr std::chrono::seconds kLineWait{30};

struct Received {
    std::uint8_t byte;
    bool lineError;
};

// The next byte within `window` with whether it came with a line error; nothing otherwise.
std::optional<Received> nextReceived(serial::IoPort& port, console::Clock& clock,
                                     microseconds window) {
    const auto end = clock.now() + window;
    clock.wakeBy(end);
    for (;;) {
        const std::uint8_t status = port.in(serial::kLsr);
        if ((status & serial::kLsrDataReady) != 0) {
            return Received{port.in(serial::kData), (status & serial::kLsrErrors) != 0};
        }
        if (clock.now() >= end) {
            return std::nullopt;
        }
    }
}

// What is still coming of an earlier step is dropped, until the line has been quiet for
// `window` (or has gone on for a while, which the next step then sees).
void settle(serial::IoPort& port, console::Clock& clock, microseconds window) {
    for (int round = 0; round < kSettleRounds; ++round) {
        serial::drain(port);
        if (serial::staysQuiet(port, clock, window)) {
            return;
        }
    }
}

microseconds since(console::Clock& clock, console::Clock::time_point start) {
    return std::chrono::duration_cast<microseconds>(clock.now() - start);
}

SpeedCheck checkAt(serial::IoPort& port, console::Clock& clock, unsigned bitsPerSecond) {
    SpeedCheck check;
    check.bitsPerSecond = bitsPerSecond;
    serial::lineSetup(port, static_cast<int>(bitsPerSecond));
    const microseconds byte = byteTime(bitsPerSecond);
    settle(port, clock, 100ms + 3 * byte);
    check.wait = 1s + 2 * byte;
    for (int sample = 0; sample < kSamples; ++sample) {
        const auto start = clock.now();
        serial::sendDirect(port, kSampleByte);
        if (!nextReceived(port, clock, check.wait)) {
            break;
        }
        check.turnarounds.push_back(since(clock, start));
        // A path that doubles or adds bytes sends more of this one.
        settle(port, clock, 20ms + 3 * byte + 2 * check.turnarounds.back());
    }
    if (check.turnarounds.empty()) {
        return check;
    }
    const microseconds turnaround = medianOf(check.turnarounds);
    const microseconds quiet = 250ms + 3 * byte + 2 * turnaround;
    if (byte * 256 > 5s) {
        complain(std::to_string(bitsPerSecond) + " bit/s: the 256 values take about " +
                 millisecondsText(byte * 256));
    }
    const auto start = clock.now();
    for (const std::uint8_t value : allByteValues()) {
        serial::sendDirect(port, value);
    }
    check.valuesSent = true;
    microseconds window = check.wait + turnaround;
    while (check.received.size() < kMostReceived) {
        const auto got = nextReceived(port, clock, window);
        if (!got) {
            break;
        }
        check.received.push_back(got->byte);
        check.lineErrors += got->lineError ? 1U : 0U;
        check.valuesTime = since(clock, start);
        window = quiet;
    }
    return check;
}

// --speed's speeds; else the machine's in BAUDRATE.DAT; else all ten, the quickest first.
std::vector<unsigned> speedsToCheck(const CheckLineOptions& options) {
    std::vector<unsigned> speeds;
    for (const int index : options.speedIndexes) {
        speeds.push_back(static_cast<unsigned>(settings::bitsPerSecond(index)));
    }
    if (!speeds.empty()) {
        return speeds;
    }
    if (options.machine != 0) {
        files::PosixDisk disk;
        files::Dos dos(disk, driveMapOf(options.host));
        const auto setting =
            commandSpeeds(dos, true).at(static_cast<std::size_t>(options.machine - 1));
        return {static_cast<unsigned>(settings::bitsPerSecond(settings::roundIndex(setting)))};
    }
    for (int index = 10; index >= 1; --index) {
        speeds.push_back(static_cast<unsigned>(settings::bitsPerSecond(index)));
    }
    return speeds;
}

// A device path, not a pseudo-terminal made here or a TCP address.
bool namesDevice(const std::string& address) {
    return address.starts_with("/");
}

class CheckRun {
  public:
    explicit CheckRun(const CheckLineOptions& options) : options_(options) {}

    int run() {
        const std::vector<unsigned> speeds = speedsToCheck(options_);
        const auto found =
            namesDevice(options_.host.com1) ? host::adapterFacts(options_.host.com1) : std::nullopt;
        HostSession session(options_.host,
                            [](host::Waiter&) { return std::make_unique<KeylessTerminal>(); });
        if (options_.host.com1.starts_with("pty")) {
            complain(session.com1->description());
        }
        serial::IoPort& port = session.station.port;
        awaitLine(session);
        const serial::UartSnapshot snapshot = serial::takeSnapshot(port);
        std::vector<SpeedCheck> checks;
        try {
            say(text::paragraph("Line " + session.com1->status().address + ": " +
                                std::to_string(kSamples) +
                                " single bytes, then all 256 byte values, at each speed."));
            for (const unsigned speed : speeds) {
                checks.push_back(checkAt(port, session.clock, speed));
                say(speedReport(checks.back()));
            }
            sayCosts(checks);
            if (found) {
                if (const auto held = host::adapterFacts(options_.host.com1)) {
                    say(adapterReport(options_.host.com1, *found, *held,
                                      session.com1->status().lowLatency));
                }
            }
        } catch (const host::Interrupted&) {
            serial::restoreSnapshot(port, snapshot);
            throw;
        }
        serial::restoreSnapshot(port, snapshot);
        if (const std::string traceError = session.com1->status().traceError; !traceError.empty()) {
            complain(traceError);
        }
        if (outputFailure_) {
            complain(*outputFailure_);
            return kOtherFailure;
        }
        return checkStatus(checks);
    }

  private:
    // A line that waits for its other end (tcp-listen:, a pseudo-terminal nobody has opened
    // yet, a device coming back) is given a while to come up; past that, the check finds
    // nothing coming back.
    static void awaitLine(HostSession& session) {
        const auto until = session.clock.now() + kLineWait;
        if (session.com1->status().state != host::LineState::Open) {
            complain("waiting for " + session.com1->status().address + " to come up");
        }
        while (session.com1->status().state != host::LineState::Open &&
               session.clock.now() < until) {
            serial::staysQuiet(session.station.port, session.clock, 100ms);
        }
    }

    // The report goes out as it is made; after a failure to write it, the check goes on
    // to its end and says so.
    void say(const std::string& text) {
        if (!outputFailure_) {
            outputFailure_ = writeStandardOutput(text);
        }
    }

    void sayCosts(const std::vector<SpeedCheck>& checks) {
        std::map<unsigned, microseconds> delays;
        for (const SpeedCheck& check : checks) {
            if (!check.turnarounds.empty()) {
                delays[check.bitsPerSecond] = delayOf(check);
            }
        }
        if (!delays.empty()) {
            say(costTable(costRows(delays)));
        }
    }

    const CheckLineOptions& options_;
    std::optional<std::string> outputFailure_;
};

}  // namespace

int runCheckLineProgram(int argc, char** argv) {
    CheckLineOptions options;
    try {
        options = parseCheckLineOptions(argc, argv);
    } catch (const OptionError& error) {
        complain(error.message);
        return kBadUsage;
    }
    if (options.host.request != HostOptions::Request::Run) {
        const std::string text = options.host.request == HostOptions::Request::Help
                                     ? checkLineUsage()
                                     : "tavren " + std::string(kTavrenVersion) + "\n";
        if (const auto failure = writeStandardOutput(text)) {
            complain(*failure);
            return kOtherFailure;
        }
        return 0;
    }
    return runGuarded(FrontEnd::LineCheck, [&] { return CheckRun(options).run(); });
}

}  // namespace app
