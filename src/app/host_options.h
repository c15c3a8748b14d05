#pragma once

#include <getopt.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos.h"

namespace app {

// A bad command line, in one line.
struct OptionError {
    std::string message;
};

// How the host this program runs on is set up.
struct HostOptions {
    enum class Request { Run, Help, Version };

    Request request = Request::Run;
    std::string com1 = "/dev/ttyS0";
    bool com1Given = false;              // --com1 was given, rather than the default taken
    std::map<char, std::string> drives;  // from --drive; A: defaults to the working directory
    long pauseStepUs = 20;
    long pollBudgetMs = 3000;
    std::string tracePath;   // from --trace; empty for none
    bool pacedLine = false;  // from --paced-line
};

// Throws OptionError.
HostOptions parseHostOptions(int argc, char** argv);

std::string usageText();

// For a command that takes the host options beside its own: their getopt entries (ids from
// kFirstHostOption on, --help and --version among them; their short forms -h and -V come as
// 'h' and 'V'), and one of them applied; false when `id` is none of them. Throws OptionError
// for a bad value.
inline constexpr int kFirstHostOption = 256;
std::vector<option> hostOptionTable();
bool applyHostOption(HostOptions& options, int id, std::string_view value);
// The host options' lines of a usage text, --help and --version left out, with the pause
// step's default of the program that takes them.
std::string hostOptionsHelp(long pauseStepDefault);
// A whole number from low to high given to --NAME. Throws OptionError.
long wholeNumber(std::string_view name, std::string_view text, long low, long high);
// The drives of the options, A: on the working directory unless it was given.
files::DriveMap driveMapOf(const HostOptions& options);

}  // namespace app
