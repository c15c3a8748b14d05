/*
 * Keeps the device number and, for a symbolic link, a stamp of the link from the time of opening,
 * then weighs later stat results against them. Pseudo-terminals are judged by the link's stamp,
 * other devices by having a link or by their major number.
 */
#include "host/line/line_identity.h"

#include <linux/major.h>
#include <sys/sysmacros.h>

namespace host {

// Linux spreads the slave sides over a run of consecutive majors, so the whole range is tested.
bool isPseudoTerminal(dev_t device) {
    const unsigned major = ::major(device);
    return major >= UNIX98_PTY_SLAVE_MAJOR &&
           major < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

LineIdentity::LineIdentity(const std::optional<struct stat>& link, const struct stat& opened)
    : device_(opened.st_rdev), pseudoTerminal_(isPseudoTerminal(opened.st_rdev)) {
    if (link) {
        link_ = LinkStamp{link->st_dev, link->st_ino, link->st_ctim};
    }
}

LineIdentity::Verdict LineIdentity::judge(const std::optional<struct stat>& link,
                                          const struct stat& device) const {
    if (!S_ISCHR(device.st_mode)) {
        return Verdict::NotYet;
    }
    if (pseudoTerminal_) {
        if (!link_) {
            return Verdict::Never;
        }
        if (!link) {
            return Verdict::NotYet;
        }
        // The same link still leads to the lost one's number: its maker has not made it again,
        // and whoever has that number now is somebody else.
        const bool remade = link->st_dev != link_->device || link->st_ino != link_->inode ||
                            link->st_ctim.tv_sec != link_->changed.tv_sec ||
                            link->st_ctim.tv_nsec != link_->changed.tv_nsec;
        // The change time counts too, since a remade link can receive the old one's inode number.
        return remade ? Verdict::Same : Verdict::NotYet;
    }
    // Through a link the device number is not compared, so another minor or major is accepted.
    if (link_) {
        return Verdict::Same;
    }
    // The minor may differ: after losing 188:0, 188:1 is Same but 4:64 is NotYet.
    return ::major(device.st_rdev) == ::major(device_) ? Verdict::Same : Verdict::NotYet;
}

}  // namespace host
