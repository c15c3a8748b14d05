#pragma once

namespace app {

// Parses the host options, sets up the host, runs the program; returns the exit status.
int runProgram(int argc, char** argv);

}  // namespace app
