#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace trace {

// A file as the host knows it, so that a trace is never written into the line it traces: the
// same inode, or a character device with the same device number under another name.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    dev_t special = 0;  // a character device's number; 0 otherwise
    bool isSameAs(const struct stat& other) const;
};
std::optional<FileId> fileIdOf(const struct stat& file);
// What the path leads to, or of an open descriptor; nullopt when it cannot be looked at.
std::optional<FileId> fileIdOfPath(const std::string& path);
std::optional<FileId> fileIdOfFd(int fd);

// Opens the trace file for writing, a stream that waits for a slow reader. Made new with mode
// 0600, or taken when it is this user's own: a plain file (emptied, and its mode made 0600), a
// FIFO with its reader already, or a character device that is not one of `lines` (a terminal
// to watch it on); a device of root's (/dev/null) too. Never through a symbolic link, never
// another user's file. Throws TraceError that names the path and says why.
std::FILE* openTraceFile(const std::string& path, std::span<const FileId> lines = {});

}  // namespace trace
