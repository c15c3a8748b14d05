#pragma once

namespace app {

// `tavren check-line ...`; argv[0] is the command word. The exit status.
int runCheckLineProgram(int argc, char** argv);

}  // namespace app
