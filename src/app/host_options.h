#pragma once

#include <map>
#include <string>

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
    std::map<char, std::string> drives;  // from --drive; A: defaults to the working directory
    long pauseStepUs = 20;
    long pollBudgetMs = 3000;
    std::string tracePath;  // from --trace; empty for none
};

// Throws OptionError.
HostOptions parseHostOptions(int argc, char** argv);

std::string usageText();

}  // namespace app
