/*
 * Reads the options that describe the host side (line, drives, timing, trace) into a HostOptions
 * and writes their help text. parseHostOptions runs getopt_long over the menu program's arguments
 * and hands each result to applyHostOption, which stores a value or throws OptionError.
 * hostOptionTable and applyHostOption also stand alone, so that a parser with further options can
 * take these in. driveMapOf then turns the parsed drives into the map for the file layer.
 */
#include "app/host_options.h"

#include <getopt.h>
#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "app/exit_status.h"
#include "host/line/com1.h"
#include "text/word_wrap.h"

namespace app {

namespace {

// Ids for the long options, counted up from kFirstHostOption; they share one switch with the
// letters 'h' and 'V' and must not meet them. A new option needs an id here, a row in kOptions, a
// case in applyHostOption and a line of help.
enum Option {
    kCom1 = kFirstHostOption,
    kDrive,
    kPauseStep,
    kPollBudget,
    kTrace,
    kPacedLine,
    kHelp,
    kVersion
};

constexpr long kMaxPauseStepUs = 1'000'000;
constexpr long kMaxPollBudgetMs = 3'600'000;

const option kOptions[] = {
    {"com1", required_argument, nullptr, kCom1},
    {"drive", required_argument, nullptr, kDrive},
    {"pause-step-us", required_argument, nullptr, kPauseStep},
    {"poll-budget-ms", required_argument, nullptr, kPollBudget},
    {"trace", required_argument, nullptr, kTrace},
    {"paced-line", no_argument, nullptr, kPacedLine},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// Takes the whole text or throws; `name` serves only the message. The range includes both ends.
long wholeNumber(std::string_view name, std::string_view text, long low, long high) {
    long value = 0;
    // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" are refused. "5ms"
    // parses as 5 but stops before the end of the text, and a number too large for a long comes
    // back as an error; both are refused below.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high) {
        throw OptionError{"--" + std::string(name) + " wants a whole number from " +
                          std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                          std::string(text) + "'"};
    }
    return value;
}

namespace {

void addDrive(std::map<char, std::string>& drives, std::string_view text) {
    // At least three characters, so the directory cannot be empty. The cast matters because
    // isalpha is undefined for a negative char.
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        throw OptionError{"--drive wants LETTER=DIRECTORY, not '" + std::string(text) + "'"};
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const std::string directory(text.substr(2));
    struct stat info {};
    // stat follows symbolic links, so a link to a directory will do.
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw OptionError{"--drive " + std::string(1, letter) + ": '" + directory +
                          "' is not a directory"};
    }
    // emplace keeps the first entry and reports the clash. The letter is in capitals by now, so
    // c=/x and C=/y count as the same drive.
    if (!drives.emplace(letter, directory).second) {
        throw OptionError{"--drive " + std::string(1, letter) + " is given twice"};
    }
}

}  // namespace

// Leaves out the closing row of zeros so that a caller can append its own options; the row has to
// be put back at the end before getopt_long reads the table.
std::vector<option> hostOptionTable() {
    return {std::begin(kOptions), std::end(kOptions) - 1};
}

// False means that the id is not one of these options, and the caller decides what it is. A known
// option with a bad value throws instead.
bool applyHostOption(HostOptions& options, int id, std::string_view value) {
    switch (id) {
        case kCom1:
            if (value.empty()) {
                throw OptionError{"--com1 wants a device"};
            }
            options.com1 = value;
            options.com1Given = true;
            try {
                host::checkLineAddress(options.com1);
            } catch (const host::Com1Error& error) {
                // Turned into an OptionError so that a bad address reaches the caller as any other
                // bad value does.
                throw OptionError{error.message};
            }
            return true;
        case kDrive:
            addDrive(options.drives, value);
            return true;
        case kPauseStep:
            options.pauseStepUs = wholeNumber("pause-step-us", value, 0, kMaxPauseStepUs);
            return true;
        case kPollBudget:
            options.pollBudgetMs = wholeNumber("poll-budget-ms", value, 1, kMaxPollBudgetMs);
            return true;
        case kTrace:
            if (value.empty()) {
                throw OptionError{"--trace wants a file"};
            }
            options.tracePath = value;
            return true;
        case kPacedLine:
            options.pacedLine = true;
            return true;
        case kHelp:
        case 'h':
            // Only noted: parsing goes on, so a bad option after --help still throws, and of
            // --help and --version the last one given counts.
            options.request = HostOptions::Request::Help;
            return true;
        case kVersion:
        case 'V':
            options.request = HostOptions::Request::Version;
            return true;
        default:
            return false;
    }
}

HostOptions parseHostOptions(int argc, char** argv) {
    HostOptions options;
    optind = 0;  // start afresh, whoever parsed before
    opterr = 0;
    for (;;) {
        // Remembered before the call, which moves optind on, so that a message can quote the word
        // as typed. A zero optind means the scan begins at argv[1]: with --com1 alone, the message
        // names argv[1].
        const int current = optind == 0 ? 1 : optind;
        // The "+" stops the scan at the first word that is no option, and the ":" makes a missing
        // value return ':' instead of '?'.
        const int option = ::getopt_long(argc, argv, "+:hV", kOptions, nullptr);
        if (option == -1) {
            break;
        }
        // optarg is null for an option without a value, and a string_view must not be built from a
        // null pointer.
        const std::string_view value = optarg != nullptr ? optarg : "";
        if (applyHostOption(options, option, value)) {
            continue;
        }
        if (option == ':') {
            throw OptionError{"option '" + std::string(argv[current]) + "' wants a value"};
        }
        throw OptionError{"unknown option '" + std::string(argv[current]) + "' (try --help)"};
    }
    // The menus take no plain arguments. In "foo --help" the scan stops at foo, which is reported,
    // and --help is not looked at.
    if (optind < argc) {
        throw OptionError{"unexpected argument '" + std::string(argv[optind]) + "' (try --help)"};
    }
    if (options.com1 == "-") {
        // Standard input and output are the menus' terminal.
        throw OptionError{"--com1 - is for tavren send and tavren receive"};
    }
    return options;
}

files::DriveMap driveMapOf(const HostOptions& options) {
    files::DriveMap drives(options.drives.begin(), options.drives.end());
    // emplace leaves a given A: alone. The working directory is read either way, as it stands at
    // this call, and a failure to read it throws.
    drives.emplace('A', std::filesystem::current_path().string());
    return drives;
}

// One long line for each option, left for the caller to wrap. The pause default is passed in,
// whereas the poll default is written into the text and does not follow a change of the real one.
std::string hostOptionsHelp(long pauseStepDefault) {
    const std::string pauseDefault = std::to_string(pauseStepDefault);
    return "  --com1 DEVICE        the serial line (default /dev/ttyS0): a tty such as "
           "/dev/ttyUSB0 or /dev/serial/by-id/...; pty or pty:LINK for a new pseudo-terminal; "
           "tcp:HOST:PORT to dial a raw TCP serial port; tcp-listen:[HOST:]PORT to wait for one "
           "(HOST 127.0.0.1 unless given; any local user may connect); unix:PATH[,group=NAME] to "
           "wait on a socket only this user (or the group) may connect to; rfc2217://HOST:PORT "
           "for a remote serial port whose speed is set (telnet COM-PORT-OPTION). A line that "
           "drops is opened or dialled again about once a second.\n"
           "  --drive L=DIR        drive letter L is the directory DIR (A: is the working "
           "directory unless given); may be repeated\n"
           "  --pause-step-us N    length of one pause step in microseconds (default " +
           pauseDefault +
           (pauseStepDefault == 0 ? ": pauses instant)\n" : "; 0 makes pauses instant)\n") +
           "  --poll-budget-ms N   how long the receiving end waits for each byte of a frame "
           "(default 3000)\n"
           "  --trace FILE         writes every byte through COM1, both ways, to FILE: one row a "
           "burst, time in microseconds, hex and text side by side\n"
           "  --paced-line         the line's far end keeps the rate set, as a serial device does "
           "(a line simulator's paced pseudo-terminal, a remote port on a real device): the ends "
           "may then judge by its time\n";
}

// The pause default comes from a freshly built HostOptions, so the help follows the value that
// parsing starts from.
std::string usageText() {
    return text::wrapLines(
        "usage: tavren [--com1 DEVICE] [--drive L=DIR]... [--pause-step-us N]\n"
        "              [--poll-budget-ms N] [--trace FILE] [--paced-line]\n"
        "       tavren send|receive ... (see tavren send --help)\n"
        "       tavren trace-view TRACE... -o PAGE (see tavren trace-view --help)\n"
        "       tavren check-line ... (see tavren check-line --help)\n"
        "\n" +
        hostOptionsHelp(HostOptions{}.pauseStepUs) +
        "  -h, --help           this text\n"
        "  -V, --version        the program's version\n"
        "\n" +
        exitStatusHelp(FrontEnd::Menus));
}

}  // namespace app
