#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/host_options.h"

namespace app {

inline constexpr std::string_view kCheckLineWord = "check-line";

// How `tavren check-line` was asked to run.
struct CheckLineOptions {
    HostOptions host;
    int machine = 0;                // 0: none given
    std::vector<int> speedIndexes;  // --speed, in the order given, each once
};

// Parses what follows the command word (argv[0] is the command word). Throws OptionError.
CheckLineOptions parseCheckLineOptions(int argc, char** argv);

std::string checkLineUsage();

}  // namespace app
