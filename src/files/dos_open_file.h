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
    std::optional<Replacement> replacement;
};

// Where a name lives on the host: its drive's directory, and the host name of the file when
// there is one. A new file gets the name in the case it was given.
struct Dos::Location {
    std::string directory;
    DosName name;
    std::optional<std::string> existing;

    bool exists() const { return existing.has_value(); }
    std::string path() const { return directory + "/" + existing.value_or(name.hostName()); }
};

}  // namespace files
