/*
 * Turns the line check's command line into one CheckLineOptions and words its usage text. The
 * shared parser fills the host options and hands this command's own two options back through a
 * callback. A leftover argument, or a line that would share standard output with the report, ends
 * in OptionError.
 */
#include "app/check_line_options.h"

#include <algorithm>

#include "app/command_options.h"
#include "app/exit_status.h"
#include "text/word_wrap.h"

namespace app {

namespace {

// The values are row numbers in the table beneath, which the parser's callback receives, so both
// must keep the same order.
enum CheckLineOption : std::size_t { kMachine, kSpeed };
constexpr OwnOption kCheckLineOptions[] = {{"machine", true}, {"speed", true}};

}  // namespace

CheckLineOptions parseCheckLineOptions(int argc, char** argv) {
    CheckLineOptions options;
    options.host.pauseStepUs = kCommandPauseStepUs;
    const int operands = parseOptionLine(
        argc, argv, options.host, kCheckLineOptions, [&](std::size_t row, std::string_view value) {
            // Any row but kMachine is taken as a speed, so a third option would need a branch of
            // its own.
            if (row == kMachine) {
                options.machine = machineOf(value);
                return;
            }
            // Each speed is checked once, in the order first given.
            if (const int index = speedIndexOf(value);
                std::find(options.speedIndexes.begin(), options.speedIndexes.end(), index) ==
                options.speedIndexes.end()) {
                options.speedIndexes.push_back(index);
            }
        });
    // `operands` is the index of the first argument the parser left over; when it equals argc
    // there is none.
    if (operands < argc) {
        throw OptionError{"check-line takes no '" + std::string(argv[operands]) + "'"};
    }
    // Asked only for a real run, so that help and version still print with --com1 - given.
    if (options.host.request == HostOptions::Request::Run && options.host.com1 == "-") {
        throw OptionError{
            "check-line writes its report to standard output, which --com1 - "
            "makes the line"};
    }
    return options;
}

std::string checkLineUsage() {
    return text::wrapLines(
        "usage: tavren check-line [HOST OPTIONS] [--machine N] [--speed BPS]...\n"
        "\n"
        "Checks the line with a loopback plug on it (or a far end that echoes): sends all 256 "
        "byte values at each speed and reports those that come back changed or not at all, the "
        "turnaround of one byte, what that costs a transfer at each speed, and for a serial "
        "device its driver, a USB adapter's latency timer, its low-latency mode and a UART's "
        "receive trigger level.\n"
        "\n"
        "  --machine N          check at this partner's speed in BAUDRATE.DAT (1 to 4 or "
        "tambrel, volant, ibm, apple)\n"
        "  --speed BPS          check at this speed (50 to 9600); may be repeated. Default: the "
        "machine's speed, or all ten speeds\n" +
        hostOptionsHelp(kCommandPauseStepUs) +
        "  -h, --help           this text\n"
        "  -V, --version        the program's version\n"
        "\n" +
        exitStatusHelp(FrontEnd::LineCheck));
}

}  // namespace app
