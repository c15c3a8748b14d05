#include "app/check_line_options.h"

#include <algorithm>

#include "app/command_options.h"
#include "app/exit_status.h"
#include "text/word_wrap.h"

namespace app {

namespace {

enum CheckLineOption { kMachine = kFirstHostOption + 100, kSpeed };

}  // namespace

CheckLineOptions parseCheckLineOptions(int argc, char** argv) {
    CheckLineOptions options;
    options.host.pauseStepUs = kCommandPauseStepUs;
    std::vector<option> table = hostOptionTable();
    table.push_back({"machine", required_argument, nullptr, kMachine});
    table.push_back({"speed", required_argument, nullptr, kSpeed});
    table.push_back({nullptr, 0, nullptr, 0});
    optind = 0;
    opterr = 0;
    for (;;) {
        const int current = optind == 0 ? 1 : optind;
        const int id = ::getopt_long(argc, argv, ":hV", table.data(), nullptr);
        if (id == -1) {
            break;
        }
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (id) {
            case kMachine:
                options.machine = machineOf(value);
                break;
            case kSpeed:
                if (const int index = speedIndexOf(value);
                    std::find(options.speedIndexes.begin(), options.speedIndexes.end(), index) ==
                    options.speedIndexes.end()) {
                    options.speedIndexes.push_back(index);
                }
                break;
            case ':':
                throw OptionError{"option '" + std::string(argv[current]) + "' wants a value"};
            default:
                if (!applyHostOption(options.host, id, value)) {
                    throw OptionError{"unknown option '" + std::string(argv[current]) +
                                      "' (try --help)"};
                }
        }
    }
    if (optind < argc) {
        throw OptionError{"check-line takes no '" + std::string(argv[optind]) + "'"};
    }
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
