#include "host/line/port_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/line/com1_error.h"
#include "host/line/fd_io.h"

namespace host {

namespace {

// The pid in a lock file: ASCII as written today, or the 4-byte binary of older tools. Only a
// plain file is read: a FIFO or a link put at the lock's name must not hold the program up or
// lead it elsewhere.
std::optional<pid_t> readLockPid(const std::filesystem::path& path) {
    posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat file {};
    if (!fd || ::fstat(fd.get(), &file) != 0 || !S_ISREG(file.st_mode)) {
        return std::nullopt;
    }
    std::array<char, 32> buffer{};
    const ssize_t length = ::read(fd.get(), buffer.data(), buffer.size() - 1);
    if (length == static_cast<ssize_t>(sizeof(int))) {
        int binary = 0;
        std::memcpy(&binary, buffer.data(), sizeof binary);
        return binary > 0 ? std::optional<pid_t>(binary) : std::nullopt;
    }
    long pid = 0;
    if (length > 0 && std::sscanf(buffer.data(), "%ld", &pid) == 1 && pid > 0) {
        return static_cast<pid_t>(pid);
    }
    return std::nullopt;
}

// A process of another user is alive too: kill() may not signal it, but it is there.
bool alive(pid_t pid, const UucpLock::ProcessProbe& probe) {
    const int error = probe(pid);
    return error == 0 || error == EPERM;
}

Com1Error lockFailure(const std::string& device, int error) {
    return Com1Error{"cannot lock " + device + ": " + std::strerror(error)};
}

Com1Error staleMessage(const std::string& device, const std::filesystem::path& lock,
                       std::optional<pid_t> holder, int error) {
    const std::string whose = holder ? "of process " + std::to_string(*holder) + ", which is gone"
                                     : "that names no process";
    return Com1Error{"cannot lock " + device + ": the lock file " + lock.string() + " is stale (" +
                     whose + ") and cannot be taken over: " + std::strerror(error) + "; remove it"};
}

// Writes our lock file under a new name of its own that nobody can guess (made exclusively, so
// it can be nothing that was there before), so that link() can publish it whole.
std::filesystem::path writeTemporary(const std::filesystem::path& directory,
                                     const std::string& device) {
    std::string path = (directory / "LTMP.XXXXXX").string();
    posix::UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        throw lockFailure(device, errno);
    }
    std::array<char, 16> text{};
    const int length = std::snprintf(text.data(), text.size(), "%10d\n", ::getpid());
    if (::fchmod(fd.get(), 0644) != 0 ||
        ::write(fd.get(), text.data(), static_cast<std::size_t>(length)) != length) {
        const int error = errno;
        ::unlink(path.c_str());
        throw lockFailure(device, error);
    }
    return path;
}

}  // namespace

std::string lockFileName(const std::string& device) {
    std::error_code unresolved;
    const auto real = std::filesystem::canonical(device, unresolved);
    const std::filesystem::path path = unresolved ? std::filesystem::path(device) : real;
    // Below /dev the name is the path from there, '/' written '_' (pts/3 is LCK..pts_3, never
    // the LCK..3 of another device 3); elsewhere the whole path so written.
    const auto below = path.lexically_relative("/dev");
    std::string name = !below.empty() && *below.begin() != ".." ? below.string() : path.string();
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

std::string inUseMessage(const std::string& device, std::optional<pid_t> holder) {
    if (!holder) {
        return device + " is in use by another program";
    }
    std::ifstream comm("/proc/" + std::to_string(*holder) + "/comm");
    std::string name;
    std::getline(comm, name);
    return device + " is in use by process " + std::to_string(*holder) +
           (name.empty() ? "" : " (" + name + ")");
}

int UucpLock::probeByKill(pid_t pid) {
    return ::kill(pid, 0) == 0 ? 0 : errno;
}

UucpLock::UucpLock(const std::filesystem::path& directory, const std::string& device,
                   const ProcessProbe& probe)
    : path_(directory / lockFileName(device)) {
    for (int attempt = 0;; ++attempt) {
        const auto temporary = writeTemporary(directory, device);
        const int linked = ::link(temporary.c_str(), path_.c_str());
        const int error = errno;
        ::unlink(temporary.c_str());
        if (linked == 0) {
            return;
        }
        if (error != EEXIST) {
            throw lockFailure(device, error);
        }
        const auto holder = readLockPid(path_);
        if (holder && alive(*holder, probe)) {
            throw Com1Error{inUseMessage(device, holder)};
        }
        // Stale: its process is gone (or the file says nothing). Take it over once.
        if (attempt > 0) {
            throw lockFailure(device, EEXIST);
        }
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
            throw Com1Error{staleMessage(device, path_, holder, errno)};
        }
    }
}

UucpLock::~UucpLock() {
    if (readLockPid(path_) == ::getpid()) {
        ::unlink(path_.c_str());
    }
}

std::optional<pid_t> flockHolder(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) {
        return std::nullopt;
    }
    std::array<char, 64> id{};
    std::snprintf(id.data(), id.size(), "%02x:%02x:%lu", ::major(file.st_dev), ::minor(file.st_dev),
                  static_cast<unsigned long>(file.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF"; waiters have "->" after the number.
        std::istringstream fields(line);
        std::string number, type, mode, access, inode;
        long pid = 0;
        if (fields >> number >> type >> mode >> access >> pid >> inode && type == "FLOCK" &&
            inode == id.data()) {
            return static_cast<pid_t>(pid);
        }
    }
    return std::nullopt;
}

void lockDevice(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return;
    }
    if (errno != EWOULDBLOCK) {
        throw lockFailure(path, errno);
    }
    throw Com1Error{inUseMessage(path, flockHolder(path))};
}

}  // namespace host
