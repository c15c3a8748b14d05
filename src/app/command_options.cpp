#include "app/command_options.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "settings/line_speeds.h"
#include "settings/machines.h"
#include "transfer/receive_pattern.h"
#include "transfer/selection.h"

namespace app {

namespace {

enum CommandOption {
    kMachine = kFirstHostOption + 100,
    kSpeed,
    kTimeout,
    kOverwrite,
    kList,
    kStripPadding
};

constexpr long kMaxTimeoutSeconds = 86'400;
constexpr int kLineSpeeds = 10;

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// "1 to 4 or tambrel, volant, ibm, apple"
std::string machineChoices() {
    std::string words;
    for (const auto& partner : settings::kMachines) {
        words += (words.empty() ? "" : ", ") + std::string(partner.word);
    }
    return "1 to " + std::to_string(settings::kMachineCount) + " or " + words;
}

// The --machine line of the help: each machine's number and word, and the one that only receives.
std::string machineHelp() {
    std::string list;
    std::string receiver;
    for (int number = 1; number <= settings::kMachineCount; ++number) {
        const settings::Machine& partner = settings::machine(number);
        list +=
            (list.empty() ? "" : ", ") + std::to_string(number) + " " + std::string(partner.word);
        if (!partner.transmits()) {
            receiver = std::to_string(number);
        }
    }
    return "  --machine N          the partner: " + list + " (machine " + receiver +
           "\n                       only receives)\n";
}

int machineOf(std::string_view text) {
    const std::string name = lower(text);
    for (int number = 1; number <= settings::kMachineCount; ++number) {
        if (name == settings::machine(number).word || name == std::to_string(number)) {
            return number;
        }
    }
    throw OptionError{"--machine wants " + machineChoices() + ", not '" + std::string(text) + "'"};
}

int speedIndexOf(std::string_view text) {
    for (int index = 1; index <= kLineSpeeds; ++index) {
        if (text == std::to_string(settings::bitsPerSecond(index))) {
            return index;
        }
    }
    throw OptionError{"--speed wants one of 50 75 110 150 300 600 1200 2400 4800 9600, not '" +
                      std::string(text) + "'"};
}

void checkSendNames(const CommandOptions& options) {
    const auto& names = options.names;
    if (names.empty()) {
        throw OptionError{"send wants a FILE, a pattern or @LIST (try --help)"};
    }
    if (!settings::machine(options.machine).transmits()) {
        throw OptionError{"machine " + std::to_string(options.machine) + " (" +
                          std::string(settings::machine(options.machine).word) + ") only receives"};
    }
    if (options.overwrite) {
        throw OptionError{"--overwrite is for receive"};
    }
    if (options.stripPadding) {
        throw OptionError{"--strip-padding is for receive"};
    }
    if (names.size() == 1) {
        if (names.front() == "?" || names.front() == "@") {
            throw OptionError{"'" + names.front() + "' names no file"};
        }
        return;
    }
    if (names.size() > transfer::kSelectionSize) {
        throw OptionError{"at most " + std::to_string(transfer::kSelectionSize) +
                          " files go in one batch"};
    }
    for (const auto& name : names) {
        if (hasWildcard(name) || name.starts_with('@')) {
            throw OptionError{"'" + name + "': a pattern or @LIST comes alone"};
        }
    }
}

void checkReceiveName(CommandOptions& options) {
    auto& names = options.names;
    if (names.size() > 1) {
        throw OptionError{"receive takes one NAME or PATTERN, not '" + names[1] + "' as well"};
    }
    if (names.empty()) {
        names.emplace_back("*.*");
    }
    const std::string& name = names.front();
    if (name == "?") {
        throw OptionError{"'?' names no file"};
    }
    if (hasWildcard(name) && !transfer::receivePatternOf(name)) {
        throw OptionError{"'" + name +
                          "' is no receive pattern: it wants a name part and an extension, "
                          "such as *.* or B:*.TXT"};
    }
}

}  // namespace

bool hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

std::optional<Command> commandNamed(std::string_view word) {
    if (word == "send") {
        return Command::Send;
    }
    if (word == "receive") {
        return Command::Receive;
    }
    return std::nullopt;
}

CommandOptions parseCommandOptions(Command command, int argc, char** argv) {
    CommandOptions options;
    options.command = command;
    options.host.pauseStepUs = kCommandPauseStepUs;
    std::vector<option> table = hostOptionTable();
    table.push_back({"machine", required_argument, nullptr, kMachine});
    table.push_back({"speed", required_argument, nullptr, kSpeed});
    table.push_back({"timeout", required_argument, nullptr, kTimeout});
    table.push_back({"overwrite", no_argument, nullptr, kOverwrite});
    table.push_back({"list", no_argument, nullptr, kList});
    table.push_back({"strip-padding", no_argument, nullptr, kStripPadding});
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
                options.speedIndex = speedIndexOf(value);
                break;
            case kTimeout:
                options.timeout =
                    std::chrono::seconds{wholeNumber("timeout", value, 1, kMaxTimeoutSeconds)};
                break;
            case kOverwrite:
                options.overwrite = true;
                break;
            case kList:
                options.list = true;
                break;
            case kStripPadding:
                options.stripPadding = true;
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
    options.names.assign(argv + optind, argv + argc);
    if (options.host.request != HostOptions::Request::Run) {
        return options;
    }
    if (options.list && options.host.com1 == "-") {
        throw OptionError{"--list writes to standard output, which --com1 - makes the line"};
    }
    if (options.machine == 0) {
        throw OptionError{"--machine is needed: " + machineChoices()};
    }
    if (command == Command::Send) {
        checkSendNames(options);
    } else {
        checkReceiveName(options);
    }
    return options;
}

std::string commandUsage(Command command) {
    const std::string head =
        command == Command::Send
            ? "usage: tavren send [HOST OPTIONS] --machine N [--speed BPS] [--timeout SECONDS]\n"
              "                   [--list] FILE... | PATTERN | @LIST\n"
              "\n"
              "Sends one FILE as a single-file transfer; several FILEs, a PATTERN (quoted, such\n"
              "as 'A:*.TXT') or the files of a list file @LIST as a batch. Names are 8 + 3 names\n"
              "on the drives.\n"
            : "usage: tavren receive [HOST OPTIONS] --machine N [--speed BPS] [--timeout SECONDS]\n"
              "                      [--overwrite] [--strip-padding] [--list] [NAME | PATTERN]\n"
              "\n"
              "Receives one file under NAME (a single-file transfer), or a batch whose names the\n"
              "PATTERN shapes (default *.*). An arriving file whose name exists ends the transfer\n"
              "with a local abort unless --overwrite is given.\n";
    return head + "\n" + machineHelp() +
           "  --speed BPS          the line speed (50 to 9600 from the line-speed table); default\n"
           "                       the machine's setting in BAUDRATE.DAT\n"
           "  --timeout SECONDS    give up (local abort) when the partner has not started, or\n"
           "                       no block was accepted, for this long; default: wait as the\n"
           "                       menus do\n" +
           (command == Command::Receive
                ? "  --overwrite          replace an existing file of an arriving name\n"
                  "  --strip-padding      remove the 00h bytes that complete a file's last block\n"
                  "                       (unsafe for a binary file that ends in 00h bytes)\n"
                : "") +
           "  --list               write the name of each file moved to standard output\n" +
           hostOptionsHelp(kCommandPauseStepUs) +
           "  --com1 -             the line is standard input and output, as a terminal program\n"
           "                       (picocom, minicom) hands it to a command it starts: no lock,\n"
           "                       the speed as that program set it unless --speed is given\n" +
           "  -h, --help           this text\n"
           "  -V, --version        the program's version\n"
           "\n"
           "Exit status: 0 every file acknowledged end to end; 1 other failure; 2 bad usage;\n"
           "3 remote abort; 4 local abort (Ctrl-C, a refused overwrite); 5 timed out; 6 file\n"
           "or disk error; 7 the line cannot be opened; 8 block synchronisation lost.\n";
}

}  // namespace app
