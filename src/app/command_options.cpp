/*
 * Turns the words after `send` or `receive` into a CommandOptions and builds both commands' help.
 * One table, kCommandOptions, drives both: parseCommandOptions passes its rows to parseOptionLine,
 * which gives back a row number and a value for that row's `apply`, and commandOptionsHelp prints
 * the same rows. Rules that span several options wait until the whole line has been read, because
 * options may come in any order; checkSendNames or checkReceiveName then applies them. The checks
 * throw OptionError at the first fault they meet, so a CommandOptions that asks for a run comes
 * back complete.
 */
#include "app/command_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "app/command_names.h"
#include "app/exit_status.h"
#include "settings/line_speeds.h"
#include "settings/machines.h"
#include "text/word_wrap.h"
#include "transfer/receive_pattern.h"
#include "transfer/selection.h"

namespace app {

namespace {

// The getopt ids of a command's own options: their rows, from here on.
constexpr int kFirstCommandOption = kFirstHostOption + 100;
// Where an option's help begins on its line.
constexpr std::size_t kHelpColumn = 23;

// One day, 24 * 60 * 60: the upper limit that setTimeout hands to wholeNumber.
constexpr long kMaxTimeoutSeconds = 86'400;

std::string lower(std::string_view text) {
    std::string result(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, and a plain char above 7Fh may be negative.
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

// The --machine help: each machine's number and word, and the one that only sends
// to this machine, so that it is received from.
std::string machineHelp() {
    std::string list;
    std::string sender;
    for (int number = 1; number <= settings::kMachineCount; ++number) {
        const settings::Machine& partner = settings::machine(number);
        list +=
            (list.empty() ? "" : ", ") + std::to_string(number) + " " + std::string(partner.word);
        // The help sentence has room for one such machine: a second one in the table would replace
        // the first here.
        if (!partner.transmits()) {
            sender = std::to_string(number);
        }
    }
    return "the partner: " + list + " (machine " + sender +
           " only sends to this machine: receive from it)";
}

// A drive prefix names a drive that was given (A: always is).
void checkDrive(std::string_view name, const HostOptions& host) {
    const char drive = driveOf(name);
    // A drive of 0 means the name has no prefix, which leaves nothing to check. B:DATA.TXT passes
    // once --drive B=DIR was given and is refused otherwise.
    if (drive != 0 && drive != 'A' && !host.drives.contains(drive)) {
        throw OptionError{"'" + std::string(name) + "': drive " + std::string(1, drive) +
                          ": is not given (--drive " + std::string(1, drive) + "=DIR gives it)"};
    }
}

// A DOS name given in full: one that the drives would shorten is refused instead.
void checkDosName(std::string_view name, bool wildcards) {
    if (const auto fault = dosNameFault(name, wildcards)) {
        throw OptionError{"'" + std::string(name) + "' is no DOS 8 + 3 name: " + *fault};
    }
}

// The directory a received file goes into exists and may be written.
void checkWritableDirectory(const std::string& directory, std::string_view what) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw OptionError{std::string(what) + ": '" + directory + "' is not a directory"};
    }
    // Making a file in a directory takes search permission as well as write permission, hence both
    // bits.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        throw OptionError{std::string(what) + ": '" + directory + "' cannot be written"};
    }
}

// The part before the last slash: "/tmp/in/a.txt" gives "/tmp/in". For "/a.txt" that part would be
// empty, so the root is returned instead. A path with no slash comes back whole, so the caller has
// to pass one that has a slash.
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A single file's host path names a file to be made in a directory that may be written, not a
// directory itself.
void checkReceivingPath(const std::string& name) {
    const std::string path = hostPath(name);
    const std::string base = path.substr(path.rfind('/') + 1);
    struct stat info {};
    // The first three tests catch names that can only mean a directory, such as "in/" with its
    // empty last part, whether it exists or not. A stat that fails is no fault here, since the
    // file is normally still to be made. An existing plain file passes too: CommandOperator
    // settles that question when the file arrives.
    if (base.empty() || base == "." || base == ".." ||
        (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        throw OptionError{"'" + name + "' is a directory: receive wants the NAME of a file (or a " +
                          "PATTERN and --into DIR for a batch)"};
    }
    checkWritableDirectory(directoryOf(path), "'" + name + "'");
}

// Runs after parseCommandOptions has seen that a machine was given, so the look-up by number gets
// one that machineOf accepted.
void checkSendNames(const CommandOptions& options) {
    const auto& names = options.names;
    if (names.empty()) {
        throw OptionError{"send wants a FILE, a pattern or @LIST (try --help)"};
    }
    if (!settings::machine(options.machine).transmits()) {
        const settings::Machine& partner = settings::machine(options.machine);
        throw OptionError{"machine " + std::to_string(options.machine) + " (" +
                          std::string(partner.word) + "): the " + std::string(partner.name) +
                          " only sends to this machine; use tavren receive"};
    }
    // The receiveOnly mark in the table just hides a row from send's help; the parser takes those
    // options for both commands. Each therefore needs its own refusal here, and so does a new
    // receive-only option.
    if (options.overwrite) {
        throw OptionError{"--overwrite is for receive"};
    }
    if (!options.into.empty()) {
        throw OptionError{"--into is for receive"};
    }
    if (options.stripPadding) {
        throw OptionError{"--strip-padding is for receive"};
    }
    if (names.size() == 1) {
        const std::string& name = names.front();
        // Both are refused before the general tests: "?" would count as a pattern, and "@" would
        // leave an empty name once its sign is taken off.
        if (name == "?" || name == "@") {
            throw OptionError{"'" + name + "' names no file"};
        }
        // A view, so that taking off the "@" leaves options.names as it was typed: "@B:FILES.LST"
        // is checked as "B:FILES.LST" but stays marked as a list.
        std::string_view file = name;
        if (file.starts_with('@')) {
            file.remove_prefix(1);
        }
        checkDrive(file, options.host);
        // A pattern is held to the 8 + 3 rules wherever it points, a plain name just when it
        // refers to the drives. A single host path gets no such check, unlike the host paths of a
        // batch below.
        if (hasWildcard(file) || namesDosFile(file, options.host)) {
            checkDosName(file, hasWildcard(file));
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
        checkDrive(name, options.host);
        if (namesDosFile(name, options.host)) {
            checkDosName(name, false);
        } else {
            // The result is dropped, the call being here as a check: in a batch even a host path
            // goes on the line under an 8 + 3 name.
            lineNameOf(name);
        }
    }
}

// Takes the options by non-const reference because a missing name is filled in here, not just
// checked.
void checkReceiveName(CommandOptions& options) {
    auto& names = options.names;
    if (names.size() > 1) {
        throw OptionError{"receive takes one NAME or PATTERN, not '" + names[1] + "' as well"};
    }
    // Has to come before names.front() below, which needs a non-empty list. The default then
    // passes the same checks as a typed pattern, so `receive --into DIR` alone is a batch.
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
    checkDrive(name, options.host);
    if (hasWildcard(name)) {
        checkDosName(name, true);
        // sessionOptions later makes --into drive A: of the session. A pattern with a drive of its
        // own, or a --drive A= beside it, would give the files two destinations, so both are
        // refused.
        if (!options.into.empty()) {
            if (driveOf(name) != 0) {
                throw OptionError{"--into takes a pattern without a drive, not '" + name + "'"};
            }
            if (options.host.drives.contains('A')) {
                throw OptionError{"--into and --drive A= both say where the files go"};
            }
            checkWritableDirectory(options.into, "--into");
        }
        return;
    }
    if (!options.into.empty()) {
        throw OptionError{"--into is for a batch (a PATTERN); a single file goes to its NAME"};
    }
    // Only a host path has its directory looked at here; a name on the drives is checked for its
    // form alone.
    if (namesDosFile(name, options.host)) {
        checkDosName(name, false);
    } else {
        checkReceivingPath(name);
    }
}

}  // namespace

// Upper and lower case are alike, but only the typed text is lowered, so the words in the machine
// table must be in lower case. Numbers are compared as text: "2" matches and "02" does not. The
// result is at least 1, which leaves 0 free to mean that no machine was given.
int machineOf(std::string_view text) {
    const std::string name = lower(text);
    for (int number = 1; number <= settings::kMachineCount; ++number) {
        if (name == settings::machine(number).word || name == std::to_string(number)) {
            return number;
        }
    }
    throw OptionError{"--machine wants " + machineChoices() + ", not '" + std::string(text) + "'"};
}

// Returns the 1-based place in the speed table, not the bits per second; setLineSpeed stores that
// index for the station. The text must match a speed digit for digit, so "09600" is refused.
int speedIndexOf(std::string_view text) {
    for (int index = 1; index <= settings::kLineSpeedCount; ++index) {
        if (text == std::to_string(settings::bitsPerSecond(index))) {
            return index;
        }
    }
    throw OptionError{"--speed wants one of " + settings::speedList() + ", not '" +
                      std::string(text) + "'"};
}

namespace {

void setTimeout(CommandOptions& options, std::string_view value) {
    // 0 clears the default of kDefaultTimeout, and an empty timeout means waiting for ever; "90"
    // stores 90 seconds.
    if (const long seconds = wholeNumber("timeout", value, 0, kMaxTimeoutSeconds); seconds == 0) {
        options.timeout.reset();
    } else {
        options.timeout = std::chrono::seconds{seconds};
    }
}

void setInto(CommandOptions& options, std::string_view value) {
    // An empty `into` stands for "not given" in the later checks, so `--into=` would otherwise be
    // ignored without a word.
    if (value.empty()) {
        throw OptionError{"--into wants a directory"};
    }
    options.into = value;
}

// Each option of both commands once, in the order the help and the manual give them.
const CommandOption kCommandOptions[] = {
    {"machine", "N", false, machineHelp,
     [](CommandOptions& options, std::string_view value) { options.machine = machineOf(value); }},
    {"speed", "BPS", false,
     [] {
         return std::string(
             "the line speed (50 to 9600 from the line-speed table); default the "
             "machine's setting in BAUDRATE.DAT");
     },
     [](CommandOptions& options, std::string_view value) {
         options.speedIndex = speedIndexOf(value);
     }},
    {"timeout", "SECONDS", false,
     [] {
         return "give up (local abort, exit status 5) when nothing has moved for this long: the "
                "partner has not started, or no block was accepted; default " +
                std::to_string(kDefaultTimeout.count()) + ", 0 waits for ever";
     },
     setTimeout},
    {"overwrite", "", true,
     [] { return std::string("replace an existing file of an arriving name"); },
     [](CommandOptions& options, std::string_view) { options.overwrite = true; }},
    {"into", "DIR", true,
     [] {
         return std::string(
             "where a batch's files go (default: the working directory, or drive "
             "A: when --drive A= is given)");
     },
     setInto},
    {"strip-padding", "", true,
     [] {
         return std::string(
             "remove the 00h bytes that complete a file's last block (unsafe for a "
             "binary file that ends in 00h bytes)");
     },
     [](CommandOptions& options, std::string_view) { options.stripPadding = true; }},
    {"list", "", false,
     [] { return std::string("write the name of each file moved to standard output"); },
     [](CommandOptions& options, std::string_view) { options.list = true; }},
};

// The help's lines of the command's own options.
std::string commandOptionsHelp(Command command) {
    std::string lines;
    for (const CommandOption& row : kCommandOptions) {
        if (row.receiveOnly && command != Command::Receive) {
            continue;
        }
        std::string label = "  --" + std::string(row.name);
        if (!row.value.empty()) {
            label += " " + std::string(row.value);
        }
        // Pads the label to the help column, or by one space if it reaches that far. "
        // --strip-padding" has 17 characters and gets 6 spaces, so its help begins after 23.
        label.resize(std::max(label.size() + 1, kHelpColumn), ' ');
        lines += label + row.help() + "\n";
    }
    return lines;
}

}  // namespace

std::span<const CommandOption> commandOptionTable() {
    return kCommandOptions;
}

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

// The ids keep the two kinds of option apart: those from kFirstCommandOption up to ownEnd belong
// to `own`, and any other goes to applyHostOption.
int parseOptionLine(int argc, char** argv, HostOptions& host, std::span<const OwnOption> own,
                    const std::function<void(std::size_t row, std::string_view value)>& apply) {
    std::vector<option> table = hostOptionTable();
    for (std::size_t row = 0; row < own.size(); ++row) {
        // The id is the row number plus a fixed base, and the loop subtracts the base again: row 2
        // becomes kFirstCommandOption + 2 and is handed to `apply` as 2. The null flag pointer
        // makes getopt_long return this id.
        table.push_back({own[row].name, own[row].takesValue ? required_argument : no_argument,
                         nullptr, kFirstCommandOption + static_cast<int>(row)});
    }
    // getopt_long finds the end of the table by this row of zeros.
    table.push_back({nullptr, 0, nullptr, 0});
    const int ownEnd = kFirstCommandOption + static_cast<int>(own.size());
    // Zero makes GNU getopt start afresh, whatever an earlier scan left behind. Its own messages
    // are turned off because the OptionError carries the text.
    optind = 0;
    opterr = 0;
    for (;;) {
        // Where getopt starts looking in this round, noted before the call because the call moves
        // optind on. In the first round optind is still 0 although reading begins at argv[1].
        const int current = optind == 0 ? 1 : optind;
        // The leading colon makes a missing value come back as ':' instead of '?', which lets the
        // two faults have different messages.
        const int id = ::getopt_long(argc, argv, ":hV", table.data(), nullptr);
        // GNU getopt moves the operands behind the options as it goes, unless POSIXLY_CORRECT is
        // set, so names typed between options are also found from optind on.
        if (id == -1) {
            return optind;
        }
        const std::string_view value = optarg != nullptr ? optarg : "";
        if (id >= kFirstCommandOption && id < ownEnd) {
            apply(static_cast<std::size_t>(id - kFirstCommandOption), value);
            continue;
        }
        if (id == ':') {
            throw OptionError{"option '" + std::string(argv[current]) + "' wants a value"};
        }
        if (!applyHostOption(host, id, value)) {
            throw OptionError{"unknown option '" + std::string(argv[current]) + "' (try --help)"};
        }
    }
}

CommandOptions parseCommandOptions(Command command, int argc, char** argv) {
    CommandOptions options;
    options.command = command;
    options.host.pauseStepUs = kCommandPauseStepUs;
    std::vector<OwnOption> own;
    // Every row goes in, in table order and with the receive-only ones, because the row number
    // that comes back indexes kCommandOptions directly.
    for (const CommandOption& row : kCommandOptions) {
        own.push_back({row.name, !row.value.empty()});
    }
    const int operands = parseOptionLine(argc, argv, options.host, own,
                                         [&](std::size_t row, std::string_view value) {
                                             kCommandOptions[row].apply(options, value);
                                         });
    options.names.assign(argv + operands, argv + argc);
    // A request other than a run, such as one for the help, returns before the checks, so it needs
    // neither --machine nor a name. The names are unchecked in that case.
    if (options.host.request != HostOptions::Request::Run) {
        return options;
    }
    // With --com1 - standard output carries the transfer, and file names written there would reach
    // the partner as line data.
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

// The option rows come from the tables, but the usage lines at the top are written by hand: a new
// option has to be added there as well.
std::string commandUsage(Command command) {
    const std::string head =
        command == Command::Send
            ? "usage: tavren send [HOST OPTIONS] --machine N [--speed BPS] [--timeout SECONDS]\n"
              "                   [--list] FILE... | PATTERN | @LIST\n"
              "\n"
              "Sends one FILE as a single-file transfer; several FILEs, a PATTERN (quoted, such "
              "as 'A:*.TXT') or the files of a list file @LIST as a batch. A FILE is a host path. "
              "A name with a drive prefix (B:DATA.TXT), any name without a / once --drive A= is "
              "given, a PATTERN and the names in a list file are 8 + 3 names on the drives. In a "
              "batch every file goes on the line under its 8 + 3 name in capitals (notes.txt as "
              "NOTES.TXT), as a DOS partner expects it.\n"
            : "usage: tavren receive [HOST OPTIONS] --machine N [--speed BPS]\n"
              "                      [--timeout SECONDS] [--overwrite] [--strip-padding]\n"
              "                      [--list] [--into DIR] [NAME | PATTERN]\n"
              "\n"
              "Receives one file under NAME (a single-file transfer: a host path, whose directory "
              "must exist), or a batch whose names the PATTERN shapes (default *.*), into DIR. An "
              "arriving file whose name exists ends the transfer with a local abort unless "
              "--overwrite is given. A name with a drive prefix, and any NAME without a / once "
              "--drive A= is given, are 8 + 3 names on the drives.\n";
    // Wrapping comes last, over the joined text, since commandOptionsHelp leaves each option's
    // help as one long line.
    return text::wrapLines(
        head +
        "\nBefore it starts, one line on standard error names the line, its speed, the "
        "machine and what the command waits for.\n\n" +
        commandOptionsHelp(command) + hostOptionsHelp(kCommandPauseStepUs) +
        "  --com1 -             the line is standard input and output, as a terminal program "
        "(picocom, minicom) hands it to a command it starts: no lock, the speed as that program "
        "set it unless --speed is given\n" +
        "  -h, --help           this text\n"
        "  -V, --version        the program's version\n"
        "\n" +
        exitStatusHelp(FrontEnd::Commands));
}

}  // namespace app
