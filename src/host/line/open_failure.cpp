#include "host/line/open_failure.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/line/port_lock.h"

namespace host {

namespace {

std::string pluggedIn(const std::filesystem::path& byId) {
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(byId, error)) {
        names.push_back(entry.path().string());
    }
    if (names.empty()) {
        return "; no USB serial adapter is plugged in (" + byId.string() + "/ is empty)";
    }
    std::sort(names.begin(), names.end());
    std::string text = "; the adapters plugged in are";
    for (const auto& name : names) {
        text += " " + name;
    }
    return text + " (a name under " + byId.string() + "/ stays the same when replugged)";
}

bool inGroup(gid_t group) {
    if (::getegid() == group) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int found = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(found, 0), group) !=
           groups.begin() + std::max(found, 0);
}

std::string permissionHint(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) {
        return "";
    }
    const group* owner = ::getgrgid(info.st_gid);
    if (owner == nullptr || inGroup(info.st_gid)) {
        return "";
    }
    const std::string name = owner->gr_name;
    return "; the device belongs to the group " + name +
           ", which this user is not in: sudo usermod -aG " + name +
           " \"$USER\", then log in again";
}

}  // namespace

std::string cannotOpenMessage(const std::string& device, int error,
                              const std::filesystem::path& byIdDirectory) {
    const std::string base = "cannot open " + device + ": " + std::strerror(error);
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return base + pluggedIn(byIdDirectory);
        case EACCES:
        case EPERM:
            return base + permissionHint(device);
        case EBUSY:
            return inUseMessage(device, flockHolder(device));
        default:
            return base;
    }
}

}  // namespace host
