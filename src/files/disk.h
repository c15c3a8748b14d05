#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace files {

// What stands at a name, or what a descriptor is open on.
enum class FileKind { Regular, Link, Fifo, Directory, Other };

// A file's identity on the host: the same device and inode are the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileKind kind = FileKind::Other;
    bool operator==(const FileIdentity&) const = default;
};

// The narrow seam between the DOS file layer and the host's file system. Paths handed in are
// already checked host paths; each call returns -errno on failure, as the POSIX calls do, so
// a test can inject any host failure.
class Disk {
  public:
    virtual ~Disk() = default;
    virtual int open(const std::string& path, int flags, int mode) = 0;  // fd or -errno
    virtual long pread(int fd, std::uint8_t* data, std::size_t size, long offset) = 0;
    virtual long pwrite(int fd, const std::uint8_t* data, std::size_t size, long offset) = 0;
    virtual int fsync(int fd) = 0;
    // Sets aside the disk space for `length` bytes from `offset` without making the file any
    // longer: 0, or -errno (a file system that cannot do it refuses with EOPNOTSUPP).
    virtual int reserve(int fd, long offset, long length) = 0;
    virtual int truncate(int fd, long length) = 0;  // 0 or -errno
    virtual long size(int fd) = 0;                  // the file's length in bytes, or -errno
    virtual int close(int fd) = 0;
    virtual int unlink(const std::string& path) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // The permission bits of a file (its link, if it is one), or -errno.
    virtual int permissions(const std::string& path) = 0;
    virtual int setPermissions(int fd, int bits) = 0;  // 0 or -errno
    // Names of the ordinary files in a directory, or -errno.
    virtual int list(const std::string& directory, std::vector<std::string>& names) = 0;
    // What a descriptor is open on, and what stands at a path (a link itself, not followed):
    // 0 or -errno.
    virtual int identify(int fd, FileIdentity& identity) = 0;
    virtual int identifyPath(const std::string& path, FileIdentity& identity) = 0;
};

// The real file system.
class PosixDisk : public Disk {
  public:
    int open(const std::string& path, int flags, int mode) override;
    long pread(int fd, std::uint8_t* data, std::size_t size, long offset) override;
    long pwrite(int fd, const std::uint8_t* data, std::size_t size, long offset) override;
    int fsync(int fd) override;
    int reserve(int fd, long offset, long length) override;
    int truncate(int fd, long length) override;
    long size(int fd) override;
    int close(int fd) override;
    int unlink(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    int permissions(const std::string& path) override;
    int setPermissions(int fd, int bits) override;
    int list(const std::string& directory, std::vector<std::string>& names) override;
    int identify(int fd, FileIdentity& identity) override;
    int identifyPath(const std::string& path, FileIdentity& identity) override;
};

}  // namespace files
