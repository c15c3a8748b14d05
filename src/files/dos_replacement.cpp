/*
 * Replaces a text file in two steps, so that its name leads to either the whole old text or the
 * whole new one. openReplacement creates a new file in the target's directory, gives it the
 * target's permission bits and records both paths with the handle. commitReplacement ends the
 * text, syncs and closes it, then renames it over the target. When a step of the commit fails, the
 * new file is unlinked and the target stays as it was.
 */
#include <fcntl.h>

#include <cerrno>
#include <random>
#include <string>

#include "files/dos.h"
#include "files/dos_open_file.h"
#include "files/host_error.h"

// Atomic replacement of a text file: the new text written beside it, renamed over it whole.
namespace files {

namespace {

constexpr int kReplacementTries = 100;

// "." + the file's host name + "." + six letters and digits: never an 8 + 3 name.
std::string replacementName(const std::string& hostName, std::mt19937& random) {
    constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string name = "." + hostName + ".";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[pick(random)];
    }
    return name;
}

}  // namespace

Handle Dos::openReplacement(std::string_view name) {
    const Location location = locate(parseName(name));
    if (!location.exists()) {
        fail(kFileNotFound);
    }
    const int bits = disk_.permissions(location.path());
    if (bits < 0) {
        fail(errorCode(-bits));
    }
    std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < kReplacementTries; ++attempt) {
        const std::string path =
            location.directory + "/" + replacementName(*location.existing, random);
        // O_EXCL makes a name that is already taken fail with EEXIST, and the loop then draws
        // another. Mode 0600 keeps the file to its owner until the target's bits are set.
        const int fd = disk_.open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd == -EEXIST) {
            continue;
        }
        if (fd < 0) {
            fail(creationErrorCode(-fd));
        }
        const Handle handle = adopt(fd, Mode::WriteText, true);
        file(handle).replacement = Replacement{path, location.path()};
        if (const int rc = disk_.setPermissions(fd, bits); rc < 0) {
            close(handle);
            fail(errorCode(-rc));
        }
        return handle;
    }
    // Reached only when every one of the 100 names drawn was taken.
    fail(kTooManyFiles);
}

void Dos::discard(const Replacement& replacement) {
    disk_.unlink(replacement.path);
}

void Dos::commitReplacement(Handle handle) {
    OpenFile& open = file(handle, Mode::WriteText);
    if (!open.replacement) {
        fail(kBadFileMode);
    }
    // Copied because both paths are still needed after the handle is released.
    const Replacement replacement = *open.replacement;
    try {
        // The end mark goes at open.written, right behind the text. The sync must come before the
        // rename, or a crash could leave the target's name on text that never reached the disk.
        writeAll(open, std::string(1, kEndOfText), open.written);
        if (const int rc = disk_.fsync(open.fd); rc < 0) {
            fail(errorCode(-rc));
        }
    } catch (const FileError&) {
        release(handle);
        discard(replacement);
        throw;
    }
    const int closed = release(handle);
    // A failed close counts as a failed commit: the rename is skipped and the close's error is the
    // one reported.
    const int renamed = closed < 0 ? closed : disk_.rename(replacement.path, replacement.target);
    if (renamed < 0) {
        discard(replacement);
        fail(errorCode(-renamed));
    }
}

}  // namespace files
