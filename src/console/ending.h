#pragma once

namespace console {

// Thrown out of a wait of the host when the program is being ended (a signal), so that the
// program unwinds; the host's own exception derives from it. Only the entry point catches it
// for good: whatever catches it on the way rethrows it.
struct ProgramEnding {
    int signal;
};

}  // namespace console
