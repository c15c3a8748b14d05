#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/disk.h"
#include "files/dos.h"
#include "support/temp_dir.h"

namespace fuzzing {

// The real disk, with every path it is handed checked first: a path that is not a plain file
// name inside drive A's or B's directory (nor one of those directories, for a listing) is a
// finding, reported before the host sees it. Writes are not synced: durability is not under
// test here, and a sync per file would slow the runs down.
class ConfinedDisk : public files::Disk {
  public:
    explicit ConfinedDisk(std::vector<std::string> directories)
        : directories_(std::move(directories)) {}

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
    int identify(int fd, files::FileIdentity& identity) override;
    int identifyPath(const std::string& path, files::FileIdentity& identity) override;

  private:
    void checkFilePath(const std::string& path) const;

    std::vector<std::string> directories_;
    files::PosixDisk disk_;
};

struct DriveFile {
    char drive;
    std::string hostName;
    std::uintmax_t size;
};

// Drives A: and B: in directories of their own under a root that holds nothing else; drive C:
// is named but not mapped (not ready). One sandbox serves every run of a fuzz target.
class DriveSandbox {
  public:
    DriveSandbox();

    files::DriveMap drives() const;
    files::Disk& disk() { return disk_; }
    std::filesystem::path directory(char drive) const;

    // Everything on the drives, after a run.
    std::vector<DriveFile> files() const;
    // Fails when anything but the two drive directories stands in the root, or when a drive
    // holds anything but regular files.
    void checkContained() const;
    // Empties both drives for the next run.
    void clear() const;
    void put(char drive, const std::string& hostName, const std::string& bytes) const;
    std::string read(const DriveFile& file) const;

  private:
    testing_support::TempDir root_;
    ConfinedDisk disk_;
};

// Open file descriptors of this process, to see that a run leaves none behind.
int openDescriptors();

}  // namespace fuzzing
