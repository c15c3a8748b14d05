#pragma once

#include <filesystem>
#include <string>

namespace host {

// Who may use a device, as far as a refused open needs it.
struct DeviceAccess {
    std::string owner;
    std::string group;
    bool rootsGroup = false;  // the group of the superuser (gid 0)
    unsigned mode = 0;        // st_mode
    bool userInGroup = false;
};

// What to say about a refused open (pure): a group that may read and write the device, is not
// root's and lacks this user is named with the command that adds the user; otherwise who may,
// and how such access is usually given. Empty when nothing better than the reason can be said.
std::string permissionAdvice(const DeviceAccess& access);

// "cannot open DEVICE: REASON", and what the usual cause is and what to do about it: a device
// that is not there (the adapters plugged in, from the by-id directory), no permission (see
// permissionAdvice), a device another program has.
std::string cannotOpenMessage(const std::string& device, int error,
                              const std::filesystem::path& byIdDirectory = "/dev/serial/by-id");

}  // namespace host
