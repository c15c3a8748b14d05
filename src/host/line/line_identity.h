#pragma once

#include <sys/stat.h>

#include <optional>

namespace host {

// Which line a device path led to when it was opened, and whether what it leads to after the
// line was lost is the same line, so that the program never opens another user's terminal
// that was given the lost one's name. A pseudo-terminal's number is handed to the next one
// made (a login, an ssh session), so a bare /dev/pts/N is never opened again; a symbolic link
// to one is followed again once its maker has made it again. A real serial device comes back
// through its link (a /dev/serial/by-id/ name), or at a bare name only as a device of the same
// driver (the same major number).
class LineIdentity {
  public:
    enum class Verdict { Same, NotYet, Never };

    // `link`: lstat() of the path when it is a symbolic link; `opened`: fstat() of the device.
    LineIdentity(const std::optional<struct stat>& link, const struct stat& opened);

    // What the path leads to now (`device`: its stat(), `link` as above) against the line lost.
    Verdict judge(const std::optional<struct stat>& link, const struct stat& device) const;
    // False for a line that can never come back (a bare pseudo-terminal).
    bool reopenable() const { return link_ || !pseudoTerminal_; }
    bool pseudoTerminal() const { return pseudoTerminal_; }

  private:
    struct LinkStamp {
        dev_t device;
        ino_t inode;
        timespec changed;
    };

    dev_t device_;
    bool pseudoTerminal_;
    std::optional<LinkStamp> link_;
};

// A pseudo-terminal's slave side, by its device number.
bool isPseudoTerminal(dev_t device);

}  // namespace host
