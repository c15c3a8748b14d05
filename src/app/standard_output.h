#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

// Standard input, output or error that the caller closed is held by /dev/null opened so that
// any use of it fails: otherwise the next file opened (the serial line, the trace) would get
// its number and take what is written to standard output.
void holdClosedStandardStreams();

// Writes the text to standard output at once; on failure, the reason in one line.
std::optional<std::string> writeStandardOutput(std::string_view text);

}  // namespace app
