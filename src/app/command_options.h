#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/host_options.h"

namespace app {

enum class Command { Send, Receive };

// The command a first argument names, if any ("send", "receive").
std::optional<Command> commandNamed(std::string_view word);

// --machine's value (a number or a machine's word), and --speed's as a line-speed index.
// Throw OptionError.
int machineOf(std::string_view text);
int speedIndexOf(std::string_view text);

// A name with "*" or "?": a pattern, not one file.
bool hasWildcard(std::string_view name);

// Nobody reads the screen of a command: its pauses would only hold the line up.
inline constexpr long kCommandPauseStepUs = 0;

// A command that nobody watches gives up by itself once nothing has moved for this long.
inline constexpr std::chrono::seconds kDefaultTimeout{120};

// How `tavren send` and `tavren receive` were asked to run.
struct CommandOptions {
    Command command = Command::Send;
    HostOptions host;
    int machine = 0;                // 1..4
    std::optional<int> speedIndex;  // --speed, as a line-speed index
    // Nothing: wait for ever (--timeout 0).
    std::optional<std::chrono::seconds> timeout = kDefaultTimeout;
    bool overwrite = false;     // receive only
    bool stripPadding = false;  // receive only
    bool list = false;
    std::string
        into;  // receive, a batch: the directory the files go into; empty: as the drives say
    // send: the files (one plain name, one pattern, one @LIST, or several plain names);
    // receive: the name or pattern, "*.*" when none was given.
    std::vector<std::string> names;
};

// One option of `tavren send` and `tavren receive`, the one place it is spelled: its name, the
// word of its value (empty: a switch), whether it is a receive's option (only receive's help
// names it), its help, and what it sets. getopt's table, the parsing and the help all read it.
struct CommandOption {
    const char* name;
    std::string_view value;
    bool receiveOnly;
    std::string (*help)();
    // Throws OptionError for a value it cannot take.
    void (*apply)(CommandOptions& options, std::string_view value);
};
std::span<const CommandOption> commandOptionTable();

// A command's own option beside the host options, as the one parse loop takes it: its name and
// whether it wants a value.
struct OwnOption {
    const char* name;
    bool takesValue;
};

// The commands' one getopt loop over what follows the command word (argv[0] is the command
// word): the host options set in `host`, each of `own` handed to `apply` with its row and its
// value. Throws OptionError for an option without its value or one it does not know (and
// whatever `apply` throws). Returns the index in argv of the first word that is no option.
int parseOptionLine(int argc, char** argv, HostOptions& host, std::span<const OwnOption> own,
                    const std::function<void(std::size_t row, std::string_view value)>& apply);

// Parses what follows the command word (argv[0] is the command word). Throws OptionError.
CommandOptions parseCommandOptions(Command command, int argc, char** argv);

std::string commandUsage(Command command);

}  // namespace app
