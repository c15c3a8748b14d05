#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace host {

// The lock file's name for a device: LCK.. and the path of the device a link leads to, from
// /dev on, with '/' written '_': LCK..ttyUSB0, LCK..pts_3.
std::string lockFileName(const std::string& device);

// The lock file that UUCP-style serial tools agree on, named by lockFileName() in the lock
// directory, holding the owner's process id as ten right-aligned digits and a newline. It is
// written under a new name of its own and linked to its name, so that nothing already there is
// ever written through.
class UucpLock {
  public:
    // What kill(pid, 0) gives: 0, or the error number. A seam, so that another user's process
    // (EPERM) can be shown without a second user.
    using ProcessProbe = std::function<int(pid_t)>;
    static int probeByKill(pid_t pid);

    // Takes the lock, taking over a stale one whose process is gone. Throws Com1Error naming
    // the holder when a live process has it.
    UucpLock(const std::filesystem::path& directory, const std::string& device,
             const ProcessProbe& probe = probeByKill);
    // Removes the lock file if it is still this process's.
    ~UucpLock();
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The process holding a flock() on the file, as /proc/locks tells it.
std::optional<pid_t> flockHolder(const std::string& path);

// Takes flock(LOCK_EX | LOCK_NB) on the open device; throws Com1Error naming the holder.
void lockDevice(int fd, const std::string& path);

// "DEVICE is in use by process N", or by another program when the holder is not known.
std::string inUseMessage(const std::string& device, std::optional<pid_t> holder);

}  // namespace host
