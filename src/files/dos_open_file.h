#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/dos.h"

// The records the DOS file services keep, shared by the files that implement them.
namespace files {

[[noreturn]] inline void fail(int code) {
    throw FileError{code};
}

// A replacement's own host path, and the host path of the file it replaces.
struct Dos::Replacement {
    std::string path;
    std::string target;
};

struct Dos::OpenFile {
    int fd = -1;
    std::string path;  // a file received into: the host path it was opened under
    Mode mode = Mode::ReadText;
    bool writable = false;
    long written = 0;  // a text file open for writing: its length so far
    // A text file open for reading: read as far as its items go.
    std::unique_ptr<TextCursor> text;
    long readAt = 0;
    // Records read ahead: the file's bytes from `aheadAt` on, so that sending a file costs one
    // host read per 32 records rather than one per record.
    std::vector<std::uint8_t> ahead;
    long aheadAt = 0;
    // Records held back: the file's bytes from `heldAt` on, the first of them written at
    // `heldSince`; the disk space from `reservedFrom` to `reservedTo` is reserved.
    std::vector<std::uint8_t> held;
    long heldAt = 0;
    console::Clock::time_point heldSince{};
    std::optional<console::Clock::time_point> lastWrite;
    long reservedFrom = 0;
    long reservedTo = 0;
    bool reserving = true;  // until the disk refuses
    int heldFailure = 0;    // the code of a held write that failed

    long heldEnd() const { return heldAt + static_cast<long>(held.size()); }
    std::optional<Replacement> replacement;
};

// Where a name lives on the host: its drive's directory, the host name a new file gets (in the
// case it was given), and the host name of the file when there is one.
struct Dos::Location {
    std::string directory;
    std::string given;
    std::optional<std::string> existing;

    bool exists() const { return existing.has_value(); }
    std::string path() const { return directory + "/" + existing.value_or(given); }
};

}  // namespace files
