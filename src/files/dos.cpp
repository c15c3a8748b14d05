#include "files/dos.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "files/dos_open_file.h"
#include "files/host_error.h"
#include "files/text_items.h"

namespace files {

namespace {

constexpr char kCurrentDrive = 'A';
constexpr int kNewFileMode = 0666;

void checkRecordNumber(long n) {
    if (n < 1 || n > kLastRecord) {
        fail(kOverflow);
    }
}

bool refused(int errnum) {
    return errnum == EACCES || errnum == EROFS || errnum == EPERM;
}

}  // namespace

Dos::Dos(Disk& disk, DriveMap drives, HostPaths hostPaths) : disk_(disk), hostPaths_(hostPaths) {
    for (auto& [letter, directory] : drives) {
        drives_[upper(std::string(1, letter))[0]] = std::move(directory);
    }
}

Dos::~Dos() {
    closeAll();
}

std::string Dos::driveDirectory(char drive) const {
    const auto found = drives_.find(drive == 0 ? kCurrentDrive : drive);
    if (found == drives_.end()) {
        fail(kDiskNotReady);
    }
    return found->second;
}

// Names are looked up without regard to case: a host file of exactly the given name wins,
// then the first in host-name order. Callers parse every name they take before any of them
// is looked up, so that a bad name reaches no host call at all.
Dos::Location Dos::locate(const DosName& name) {
    Location location{driveDirectory(name.drive), name.hostName(), std::nullopt};
    std::vector<std::string> hostNames;
    if (const int rc = disk_.list(location.directory, hostNames); rc < 0) {
        fail(driveErrorCode(-rc));
    }
    std::sort(hostNames.begin(), hostNames.end());
    const std::string wanted = name.entry();
    for (const std::string& hostName : hostNames) {
        const auto entry = hostEntryName(hostName);
        if (!entry || entry->entry() != wanted) {
            continue;
        }
        if (!location.existing || hostName == location.given) {
            location.existing = hostName;
        }
    }
    return location;
}

// A host path is the file of exactly that spelling: no drive, no 8 + 3 rule.
Dos::Location Dos::locate(std::string_view name) {
    if (hostPaths_ == HostPaths::Taken && isHostPath(name)) {
        const auto slash = name.rfind('/');
        Location location{std::string(slash == 0 ? "/" : name.substr(0, slash)),
                          std::string(name.substr(slash + 1)), std::nullopt};
        if (location.given.empty() || location.given == "." || location.given == "..") {
            fail(kBadFileName);
        }
        std::vector<std::string> hostNames;
        if (const int rc = disk_.list(location.directory, hostNames); rc < 0) {
            fail(driveErrorCode(-rc));
        }
        if (std::find(hostNames.begin(), hostNames.end(), location.given) != hostNames.end()) {
            location.existing = location.given;
        }
        return location;
    }
    return locate(parseName(name));
}

Handle Dos::adopt(int fd, Mode mode, bool writable) {
    const Handle handle = next_++;
    auto open = std::make_unique<OpenFile>();
    open->fd = fd;
    open->mode = mode;
    open->writable = writable;
    open_.emplace(handle, std::move(open));
    return handle;
}

Dos::OpenFile& Dos::file(Handle handle) {
    const auto found = open_.find(handle);
    if (found == open_.end()) {
        fail(kBadFileNumber);
    }
    return *found->second;
}

Dos::OpenFile& Dos::file(Handle handle, Mode mode) {
    OpenFile& open = file(handle);
    if (open.mode != mode) {
        fail(kBadFileMode);
    }
    return open;
}

Handle Dos::openRead(std::string_view name) {
    const Location location = locate(name);
    if (!location.exists()) {
        fail(kFileNotFound);
    }
    const int fd = disk_.open(location.path(), O_RDONLY, 0);
    if (fd < 0) {
        fail(readErrorCode(-fd));
    }
    return adopt(fd, Mode::ReadText, false);
}

// Read a chunk at a time as the items need it, up to the first 1Ah only: nothing after it
// belongs to the text.
TextCursor& Dos::text(OpenFile& open) {
    if (!open.text) {
        open.text = std::make_unique<TextCursor>([this, &open](std::span<char> into) {
            const long got = disk_.pread(open.fd, reinterpret_cast<std::uint8_t*>(into.data()),
                                         into.size(), open.readAt);
            if (got < 0) {
                fail(readErrorCode(static_cast<int>(-got)));
            }
            open.readAt += got;
            return static_cast<std::size_t>(got);
        });
    }
    return *open.text;
}

double Dos::readNumber(Handle handle) {
    const auto value = readNumberItem(text(file(handle, Mode::ReadText)));
    if (!value) {
        fail(kInputPastEnd);
    }
    return *value;
}

std::string Dos::readName(Handle handle) {
    auto value = readNameItem(text(file(handle, Mode::ReadText)));
    if (!value) {
        fail(kInputPastEnd);
    }
    return std::move(*value);
}

bool Dos::atEnd(Handle handle) {
    return textAtEnd(text(file(handle, Mode::ReadText)));
}

std::size_t Dos::textLine(Handle handle) {
    return text(file(handle, Mode::ReadText)).line();
}

std::size_t Dos::bareLineFeeds(Handle handle) {
    return text(file(handle, Mode::ReadText)).bareLineFeeds();
}

// A write that makes no progress is a full disk.
void Dos::writeAll(const OpenFile& open, std::string_view bytes, long offset) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long wrote = disk_.pwrite(open.fd, data + done, bytes.size() - done,
                                        offset + static_cast<long>(done));
        if (wrote < 0) {
            fail(errorCode(static_cast<int>(-wrote)));
        }
        if (wrote == 0) {
            fail(kDiskFull);
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void Dos::writeLine(Handle handle, std::string_view line) {
    OpenFile& open = file(handle, Mode::WriteText);
    const std::string bytes = std::string(line) + "\r\n";
    writeAll(open, bytes, open.written);
    open.written += static_cast<long>(bytes.size());
}

// An existing file that may not be written is still opened, for reading: it can be sent.
Handle Dos::openRecords(std::string_view name) {
    const Location location = locate(name);
    if (!location.exists()) {
        const int fd = disk_.open(location.path(), O_RDWR | O_CREAT, kNewFileMode);
        if (fd < 0) {
            fail(creationErrorCode(-fd));
        }
        return adopt(fd, Mode::Records, true);
    }
    int fd = disk_.open(location.path(), O_RDWR, 0);
    bool writable = true;
    if (fd < 0 && refused(-fd)) {
        fd = disk_.open(location.path(), O_RDONLY, 0);
        writable = false;
    }
    if (fd < 0) {
        fail(writable ? errorCode(-fd) : readErrorCode(-fd));
    }
    return adopt(fd, Mode::Records, writable);
}

namespace {

// What stands at a name that is no plain file, in words.
std::string kindWords(FileKind kind) {
    switch (kind) {
        case FileKind::Link:
            return "a symbolic link";
        case FileKind::Fifo:
            return "a FIFO";
        case FileKind::Directory:
            return "a directory";
        case FileKind::Regular:
        case FileKind::Other:
            break;
    }
    return "a device or socket";
}

[[noreturn]] void failNoPlainFile(const std::string& hostName, FileKind kind) {
    throw FileError{kDiskMediaError, hostName + " is " + kindWords(kind) + ", not a plain file"};
}

}  // namespace

// Only a plain file is ever written: a link standing at the name is not followed, a FIFO or a
// device is not opened for writing (nor waited on), and the file is emptied only once it is
// known to be a plain file.
Handle Dos::openNewRecords(std::string_view name) {
    const Location location = locate(name);
    const std::string path = location.directory + "/" + location.given;
    FileIdentity standing;
    if (disk_.identifyPath(path, standing) == 0 && standing.kind != FileKind::Regular) {
        failNoPlainFile(location.given, standing.kind);
    }
    const int fd = disk_.open(path, O_RDWR | O_CREAT, kNewFileMode);
    if (fd == -ELOOP) {
        failNoPlainFile(location.given, FileKind::Link);
    }
    if (fd < 0) {
        fail(location.existing == location.given ? errorCode(-fd) : creationErrorCode(-fd));
    }
    FileIdentity opened;
    int rc = disk_.identify(fd, opened);
    if (rc == 0 && opened.kind != FileKind::Regular) {
        disk_.close(fd);
        failNoPlainFile(location.given, opened.kind);
    }
    if (rc == 0) {
        rc = disk_.truncate(fd, 0);
    }
    if (rc < 0) {
        disk_.close(fd);
        fail(errorCode(-rc));
    }
    const Handle handle = adopt(fd, Mode::Records, true);
    file(handle).path = path;
    return handle;
}

bool Dos::underItsName(Handle handle) {
    OpenFile& open = file(handle);
    FileIdentity written;
    FileIdentity named;
    return !open.path.empty() && disk_.identify(open.fd, written) == 0 &&
           disk_.identifyPath(open.path, named) == 0 && written == named;
}

namespace {

constexpr std::size_t kReadAhead = 32 * kRecordSize;

}  // namespace

bool Dos::readAhead(OpenFile& open, long offset) {
    const auto held = [&] {
        return offset >= open.aheadAt && offset + static_cast<long>(kRecordSize) <=
                                             open.aheadAt + static_cast<long>(open.ahead.size());
    };
    if (held()) {
        return true;
    }
    open.ahead.resize(kReadAhead);
    const long read = disk_.pread(open.fd, open.ahead.data(), kReadAhead, offset);
    // A failure is left to the record's own read, which reports it at the record it concerns.
    open.ahead.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    open.aheadAt = offset;
    return held();
}

RecordRead Dos::readRecord(Handle handle, long n) {
    OpenFile& open = file(handle, Mode::Records);
    settleHeld(open);
    if (n > kLastRecord) {
        // A record number that cannot be named is an overflow only when the file goes on: a
        // file of exactly the largest number of records ends there like any other.
        if (!endsBefore(open, (n - 1) * kRecordSize)) {
            fail(kOverflow);
        }
        return RecordRead{.bytes = {}, .end = true};
    }
    checkRecordNumber(n);
    RecordRead result;
    const long offset = (n - 1) * kRecordSize;
    if (readAhead(open, offset)) {
        std::copy_n(open.ahead.begin() + (offset - open.aheadAt), kRecordSize,
                    result.bytes.begin());
        result.end = false;
        return result;
    }
    std::size_t got = 0;
    while (got < result.bytes.size()) {
        const long read = disk_.pread(open.fd, result.bytes.data() + got, result.bytes.size() - got,
                                      offset + static_cast<long>(got));
        if (read < 0) {
            fail(readErrorCode(static_cast<int>(-read)));
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    result.end = got == 0;
    return result;
}

bool Dos::endsBefore(OpenFile& open, long offset) {
    std::uint8_t byte = 0;
    const long read = disk_.pread(open.fd, &byte, 1, offset);
    if (read < 0) {
        fail(readErrorCode(static_cast<int>(-read)));
    }
    return read == 0;
}

std::size_t storedLength(const RecordBytes& bytes, RecordPadding padding) {
    if (padding == RecordPadding::Keep) {
        return bytes.size();
    }
    const auto last =
        std::find_if(bytes.rbegin(), bytes.rend() - 1, [](std::uint8_t byte) { return byte != 0; });
    return static_cast<std::size_t>(bytes.rend() - last);
}

void Dos::writeRecord(Handle handle, long n, const RecordBytes& bytes) {
    checkRecordNumber(n);
    OpenFile& open = file(handle, Mode::Records);
    if (!open.writable) {
        fail(kWriteProtected);
    }
    open.ahead.clear();
    const std::string_view stored(reinterpret_cast<const char*>(bytes.data()),
                                  storedLength(bytes, padding_));
    const long offset = (n - 1) * kRecordSize;
    try {
        reportHeldFailure(open);
        if (holdBack(open, offset, stored)) {
            return;
        }
        // A record that follows the held ones goes in one write with them.
        const bool follows = !open.held.empty() && offset == open.heldEnd();
        if (follows) {
            open.held.insert(open.held.end(), stored.begin(), stored.end());
        }
        writeHeld(open);
        if (!follows) {
            writeAll(open, stored, offset);
        }
    } catch (const FileError& error) {
        if (error.code == kDiskFull) {
            release(handle);
        }
        throw;
    }
}

void Dos::sync(Handle handle) {
    OpenFile& open = file(handle);
    settleHeld(open);
    if (const int rc = disk_.fsync(open.fd); rc < 0) {
        fail(errorCode(-rc));
    }
}

std::optional<std::uint64_t> Dos::size(Handle handle) {
    OpenFile& open = file(handle, Mode::Records);
    settleHeld(open);
    const long length = disk_.size(open.fd);
    if (length < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(length);
}

std::optional<std::uint64_t> Dos::lengthOnDisk(std::string_view name) {
    try {
        const Location location = locate(name);
        if (!location.exists()) {
            return std::nullopt;
        }
        // Only looked at: never waits on a FIFO, never follows a link put at the name.
        const int fd =
            disk_.open(location.path(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
        if (fd < 0) {
            return std::nullopt;
        }
        const long length = disk_.size(fd);
        disk_.close(fd);
        return length < 0 ? std::nullopt : std::optional<std::uint64_t>(length);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// Gives back the space reserved beyond the file's end and forgets the handle, so that it is
// closed whatever the host says; gives the host's first failure (0 or -errno) for a caller
// that has no other failure to report.
int Dos::release(Handle handle) {
    const auto found = open_.find(handle);
    const int given = giveBackReserved(*found->second);
    const int fd = found->second->fd;
    open_.erase(found);
    const int closed = disk_.close(fd);
    return given < 0 ? given : closed;
}

// Closing a file that is not open does nothing, as DOS has it: a report may close a file that a
// full disk has closed already.
void Dos::close(Handle handle) {
    if (!open_.contains(handle)) {
        return;
    }
    OpenFile& open = file(handle);
    if (open.replacement) {
        const Replacement replacement = *open.replacement;
        release(handle);
        discard(replacement);
        return;
    }
    try {
        settleHeld(open);
    } catch (const FileError&) {
        release(handle);
        throw;
    }
    if (const int rc = release(handle); rc < 0) {
        fail(errorCode(-rc));
    }
}

int Dos::closeAll() {
    int first = 0;
    while (!open_.empty()) {
        try {
            close(open_.begin()->first);
        } catch (const FileError& error) {
            first = first == 0 ? error.code : first;
        }
    }
    return first;
}

void Dos::remove(std::string_view name) {
    const Location location = locate(name);
    if (!location.exists()) {
        fail(kFileNotFound);
    }
    if (const int rc = disk_.unlink(location.path()); rc < 0) {
        fail(errorCode(-rc));
    }
}

}  // namespace files
