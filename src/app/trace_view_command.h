#pragma once

#include <string>

namespace app {

// `tavren trace-view TRACE [TRACE2 [TRACE3]] -o PAGE`: the page of one wire trace, or of the
// traces of one transfer lined up; argv[0] is the command word. Returns the exit status.
int runTraceView(int argc, char** argv);

std::string traceViewUsage();

}  // namespace app
