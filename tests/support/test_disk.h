#pragma once

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files/disk.h"

namespace testing_support {

// The real file system, with every call counted and any call made to fail with a chosen
// errno, so that a test can give the file layer each host failure.
class TestDisk : public files::PosixDisk {
  public:
    enum class Call {
        Open,
        Pread,
        Pwrite,
        Fsync,
        Reserve,
        Truncate,
        Close,
        Unlink,
        Rename,
        Permissions,
        SetPermissions,
        List
    };

    // From the call after `skip` more calls of that kind on, each fails with `errnum` (the
    // real call is not made).
    void failWith(Call call, int errnum, int skip = 0) { failures_[call] = {errnum, skip}; }
    void heal(Call call) { failures_.erase(call); }
    // Lets only `bytes` more bytes be written; a write beyond them is cut short, and the
    // next write finds the disk full (ENOSPC), as a real full disk behaves. Such a disk has no
    // room to reserve.
    void setRoom(long bytes) { room_ = bytes; }

    int calls() const { return static_cast<int>(log.size()); }
    int calls(Call call) const {
        int n = 0;
        for (const auto& [kind, path] : log) {
            n += kind == call ? 1 : 0;
        }
        return n;
    }

    long bytesRead = 0;  // by every pread so far
    // Every call in order, with the path it was given (empty for calls on a descriptor).
    std::vector<std::pair<Call, std::string>> log;

    int open(const std::string& path, int flags, int mode) override {
        if (const int rc = check(Call::Open, path)) {
            return rc;
        }
        return PosixDisk::open(path, flags, mode);
    }
    long pread(int fd, std::uint8_t* data, std::size_t size, long offset) override {
        if (const int rc = check(Call::Pread, {})) {
            return rc;
        }
        const long got = PosixDisk::pread(fd, data, size, offset);
        bytesRead += got > 0 ? got : 0;
        return got;
    }
    long pwrite(int fd, const std::uint8_t* data, std::size_t size, long offset) override {
        if (const int rc = check(Call::Pwrite, {})) {
            return rc;
        }
        if (room_ >= 0) {
            if (room_ == 0) {
                return -ENOSPC;
            }
            size = std::min<std::size_t>(size, static_cast<std::size_t>(room_));
        }
        const long wrote = PosixDisk::pwrite(fd, data, size, offset);
        if (room_ >= 0 && wrote > 0) {
            room_ -= wrote;
        }
        return wrote;
    }
    int fsync(int fd) override {
        if (const int rc = check(Call::Fsync, {})) {
            return rc;
        }
        return PosixDisk::fsync(fd);
    }
    int reserve(int fd, long offset, long length) override {
        if (const int rc = check(Call::Reserve, {})) {
            return rc;
        }
        return room_ >= 0 ? -ENOSPC : PosixDisk::reserve(fd, offset, length);
    }
    int truncate(int fd, long length) override {
        if (const int rc = check(Call::Truncate, {})) {
            return rc;
        }
        return PosixDisk::truncate(fd, length);
    }
    // A failed close still closes the descriptor, as close(2) does.
    int close(int fd) override {
        const int rc = check(Call::Close, {});
        const int real = PosixDisk::close(fd);
        return rc != 0 ? rc : real;
    }
    int unlink(const std::string& path) override {
        if (const int rc = check(Call::Unlink, path)) {
            return rc;
        }
        return PosixDisk::unlink(path);
    }
    int rename(const std::string& from, const std::string& to) override {
        if (const int rc = check(Call::Rename, from + " -> " + to)) {
            return rc;
        }
        return PosixDisk::rename(from, to);
    }
    int permissions(const std::string& path) override {
        if (const int rc = check(Call::Permissions, path)) {
            return rc;
        }
        return PosixDisk::permissions(path);
    }
    int setPermissions(int fd, int bits) override {
        if (const int rc = check(Call::SetPermissions, {})) {
            return rc;
        }
        return PosixDisk::setPermissions(fd, bits);
    }
    int list(const std::string& directory, std::vector<std::string>& names) override {
        if (const int rc = check(Call::List, directory)) {
            return rc;
        }
        return PosixDisk::list(directory, names);
    }

  private:
    struct Failure {
        int errnum;
        int skip;
    };

    int check(Call call, std::string path) {
        log.emplace_back(call, std::move(path));
        const auto found = failures_.find(call);
        if (found == failures_.end()) {
            return 0;
        }
        if (found->second.skip > 0) {
            --found->second.skip;
            return 0;
        }
        return -found->second.errnum;
    }

    std::map<Call, Failure> failures_;
    long room_ = -1;
};

}  // namespace testing_support
