#include "trace/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "trace/wire_trace.h"

namespace trace {

namespace {

TraceError refusal(const std::string& path, const std::string& why) {
    return TraceError{"--trace " + path + ": " + why};
}

// Why the file must not take the trace, or empty when it may. The bytes of a transfer go to
// nobody but the user who runs it.
std::string unfitness(const struct stat& file, std::span<const FileId> lines) {
    if (std::any_of(lines.begin(), lines.end(),
                    [&file](const FileId& line) { return line.isSameAs(file); })) {
        return "the serial line itself, not a trace file";
    }
    const bool systemDevice = S_ISCHR(file.st_mode) && file.st_uid == 0;
    if (file.st_uid != ::geteuid() && !systemDevice) {
        return "a file of another user, not written";
    }
    if (!S_ISREG(file.st_mode) && !S_ISFIFO(file.st_mode) && !S_ISCHR(file.st_mode)) {
        return "neither a file, a FIFO nor a character device";
    }
    return {};
}

void closeAndThrow(int fd, const TraceError& error) {
    ::close(fd);
    throw error;
}

}  // namespace

bool FileId::isSameAs(const struct stat& other) const {
    return (other.st_dev == device && other.st_ino == inode) ||
           (special != 0 && S_ISCHR(other.st_mode) && other.st_rdev == special);
}

std::optional<FileId> fileIdOf(const struct stat& file) {
    return FileId{file.st_dev, file.st_ino, S_ISCHR(file.st_mode) ? file.st_rdev : 0};
}

std::optional<FileId> fileIdOfPath(const std::string& path) {
    struct stat file {};
    return ::stat(path.c_str(), &file) == 0 ? fileIdOf(file) : std::nullopt;
}

std::optional<FileId> fileIdOfFd(int fd) {
    struct stat file {};
    return ::fstat(fd, &file) == 0 ? fileIdOf(file) : std::nullopt;
}

std::FILE* openTraceFile(const std::string& path, std::span<const FileId> lines) {
    // Looked at first, so that a device that is not to be written is not even opened (opening
    // a serial port raises its modem lines); looked at again once open, which is what counts.
    struct stat before {};
    if (::lstat(path.c_str(), &before) == 0) {
        if (S_ISLNK(before.st_mode)) {
            throw refusal(path, "a symbolic link, not followed");
        }
        if (const std::string why = unfitness(before, lines); !why.empty()) {
            throw refusal(path, why);
        }
    }
    // Opened without waiting for a FIFO's reader.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    const int fd = ::open(path.c_str(), kFlags, 0600);
    if (fd < 0) {
        const int error = errno;
        struct stat file {};
        if (error == ELOOP) {
            throw refusal(path, "a symbolic link, not followed");
        }
        if (error == ENXIO && ::lstat(path.c_str(), &file) == 0 && S_ISFIFO(file.st_mode)) {
            throw refusal(path, "a FIFO that no program reads");
        }
        throw refusal(path, std::strerror(error));
    }
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        closeAndThrow(fd, refusal(path, std::strerror(errno)));
    }
    if (const std::string why = unfitness(file, lines); !why.empty()) {
        closeAndThrow(fd, refusal(path, why));
    }
    // A plain file is emptied, and read by its owner alone, only once it is known to be ours.
    // Once open, a reader that is slow is waited for, as a file's disk would be.
    const bool plain = S_ISREG(file.st_mode);
    if ((plain && (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0)) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        closeAndThrow(fd, refusal(path, std::strerror(errno)));
    }
    std::FILE* stream = ::fdopen(fd, "w");
    if (stream == nullptr) {
        closeAndThrow(fd, refusal(path, std::strerror(errno)));
    }
    return stream;
}

}  // namespace trace
