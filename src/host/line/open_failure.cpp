/*
 * Builds the message for a device that would not open, choosing by error number which cause to
 * look into. Each hint begins with "; " so that it can follow the system's reason directly, and an
 * empty hint leaves that reason standing alone. For a refused permission, the facts are gathered
 * from the system first and worded separately, so the wording depends on nothing but its argument.
 */
#include "host/line/open_failure.h"

#include <grp.h>
#include <pwd.h>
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
    // Given an error code, the iterator treats a folder that cannot be opened as an empty range
    // instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(byId, error)) {
        names.push_back(entry.path().string());
    }
    if (names.empty()) {
        // udev makes the folder with the first adapter and removes it with the last.
        const bool exists = std::filesystem::is_directory(byId, error);
        return "; no USB serial adapter is plugged in (" + byId.string() +
               (exists ? "/ is empty)" : "/ does not exist)");
    }
    // Directory order is unspecified; sorting gives the same message for the same adapters.
    std::sort(names.begin(), names.end());
    std::string text = "; the adapters plugged in are";
    for (const auto& name : names) {
        text += " " + name;
    }
    return text + " (a name under " + byId.string() + "/ stays the same when replugged)";
}

bool inGroup(gid_t group) {
    // Checked on its own because getgroups() need not include the effective group.
    if (::getegid() == group) {
        return true;
    }
    // A size of 0 only asks for the number of groups. A failure, -1, is clamped to 0 here and
    // below, so the search range is empty and the answer is no.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int found = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(found, 0), group) !=
           groups.begin() + std::max(found, 0);
}

// The mode as ls shows it, e.g. "crw-rw----".
std::string modeText(unsigned mode) {
    std::string text = S_ISCHR(mode) ? "c" : S_ISREG(mode) ? "-" : "?";
    const char* letters = "rwxrwxrwx";
    for (int bit = 8; bit >= 0; --bit) {
        // Bit 8, the owner's read bit, pairs with the first letter and bit 0 with the last: 0640
        // gives "rw-r-----".
        text += (mode & (1u << bit)) != 0 ? letters[8 - bit] : '-';
    }
    return text;
}

std::string permissionHint(const std::string& device) {
    struct stat info {};
    // The device may have vanished since the open failed; the message then ends with the reason.
    if (::stat(device.c_str(), &info) != 0) {
        return "";
    }
    DeviceAccess access;
    const passwd* owner = ::getpwuid(info.st_uid);
    // An owner without a passwd entry is shown by number. The name is copied at once, as the
    // library may reuse its storage.
    access.owner = owner != nullptr ? owner->pw_name : std::to_string(info.st_uid);
    const group* group = ::getgrgid(info.st_gid);
    access.group = group != nullptr ? group->gr_name : std::to_string(info.st_gid);
    access.rootsGroup = info.st_gid == 0;
    access.mode = info.st_mode;
    access.userInGroup = inGroup(info.st_gid);
    return permissionAdvice(access);
}

}  // namespace

std::string permissionAdvice(const DeviceAccess& access) {
    constexpr unsigned kReadWrite = S_IRUSR | S_IWUSR;
    // Both bits are required: at mode 0640 the owner counts as able to use the device, the group
    // does not.
    const bool ownerMay = (access.mode & kReadWrite) == kReadWrite;
    const bool groupMay = (access.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (groupMay && access.userInGroup) {
        return "";  // joined already: something else stands in the way
    }
    // For example, mode 0660 with a group other than root's gives the command; with gid 0 the text
    // below names owner and group instead.
    if (groupMay && !access.rootsGroup) {
        return "; the group " + access.group +
               " may read and write it, and this user is not in it: "
               "sudo usermod -aG " +
               access.group + " \"$USER\", then log in again";
    }
    std::string who;
    if (ownerMay && groupMay) {
        who = access.owner + " and the group " + access.group;
    } else if (ownerMay) {
        who = access.owner;
    } else if (groupMay) {
        who = "the group " + access.group;
    } else {
        // Neither owner nor group has both bits, which leaves the superuser, whom the mode does
        // not hold back.
        who = "root";
    }
    return "; only " + who + " may read and write it (" + modeText(access.mode) +
           "): access to a serial port is usually given by a udev rule or by the "
           "distribution's dialout group";
}

std::string cannotOpenMessage(const std::string& device, int error,
                              const std::filesystem::path& byIdDirectory) {
    // The error number comes as an argument, so the lookups that follow may change errno freely.
    const std::string base = "cannot open " + device + ": " + std::strerror(error);
    switch (error) {
        // ENODEV and ENXIO can come from a node that exists with no device behind it, so they get
        // the same hint as a missing path.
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
