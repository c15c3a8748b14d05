#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/disk.h"

namespace files {

namespace {

// Retries a call that a signal interrupted; gives -errno on failure.
template <typename Call>
auto retried(Call call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (result >= 0) {
            return result;
        }
        if (errno != EINTR) {
            return -errno;
        }
    }
}

FileIdentity identityOf(const struct stat& info) {
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    if (S_ISREG(info.st_mode)) {
        identity.kind = FileKind::Regular;
    } else if (S_ISLNK(info.st_mode)) {
        identity.kind = FileKind::Link;
    } else if (S_ISFIFO(info.st_mode)) {
        identity.kind = FileKind::Fifo;
    } else if (S_ISDIR(info.st_mode)) {
        identity.kind = FileKind::Directory;
    }
    return identity;
}

}  // namespace

// Symbolic links are never followed: a link in a drive's directory could lead outside it. No
// open waits (a FIFO put where a file was expected) or takes a terminal as its own; on a plain
// file O_NONBLOCK changes nothing.
int PosixDisk::open(const std::string& path, int flags, int mode) {
    return retried([&] {
        return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    });
}

long PosixDisk::pread(int fd, std::uint8_t* data, std::size_t size, long offset) {
    return retried([&] { return static_cast<long>(::pread(fd, data, size, offset)); });
}

long PosixDisk::pwrite(int fd, const std::uint8_t* data, std::size_t size, long offset) {
    return retried([&] { return static_cast<long>(::pwrite(fd, data, size, offset)); });
}

int PosixDisk::fsync(int fd) {
    return retried([&] { return ::fsync(fd); });
}

int PosixDisk::reserve(int fd, long offset, long length) {
    return retried([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length); });
}

int PosixDisk::truncate(int fd, long length) {
    return retried([&] { return ::ftruncate(fd, length); });
}

long PosixDisk::size(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<long>(info.st_size) : -errno;
}

// A close is not retried: the descriptor is gone even when close reports EINTR.
int PosixDisk::close(int fd) {
    return ::close(fd) == 0 || errno == EINTR ? 0 : -errno;
}

int PosixDisk::unlink(const std::string& path) {
    return retried([&] { return ::unlink(path.c_str()); });
}

int PosixDisk::rename(const std::string& from, const std::string& to) {
    return retried([&] { return ::rename(from.c_str(), to.c_str()); });
}

int PosixDisk::permissions(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return -errno;
    }
    return static_cast<int>(info.st_mode & 07777);
}

int PosixDisk::setPermissions(int fd, int bits) {
    return retried([&] { return ::fchmod(fd, static_cast<mode_t>(bits)); });
}

// Only regular files count; links, directories and devices are not files of the drive. The
// drive's directory itself is the operator's choice and may well be a link.
int PosixDisk::list(const std::string& directory, std::vector<std::string>& names) {
    const int fd =
        retried([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        return fd;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = -errno;
        ::close(fd);
        return error;
    }
    names.clear();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            names.emplace_back(entry->d_name);
        }
    }
    const int error = errno == 0 ? 0 : -errno;
    ::closedir(dir);
    return error;
}

int PosixDisk::identify(int fd, FileIdentity& identity) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return -errno;
    }
    identity = identityOf(info);
    return 0;
}

int PosixDisk::identifyPath(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return -errno;
    }
    identity = identityOf(info);
    return 0;
}

}  // namespace files
