#pragma once

#include "files/disk.h"
#include "host/services/signals.h"
#include "host/services/waiter.h"

namespace host {

// The real file system, as a long file operation (a huge text file is read a chunk at a time,
// with no wait in between) needs it: before every read and listing a signal ends the program,
// and the screen is drawn as it would be before a wait, so that it is not left blank. Writes
// and closes are left alone: the way out, which may run in a destructor, closes files and ends
// text files with their 1Ah.
class SignalledDisk : public files::PosixDisk {
  public:
    explicit SignalledDisk(Waiter& waiter) : waiter_(waiter) {}

    long pread(int fd, std::uint8_t* data, std::size_t size, long offset) override {
        look();
        return PosixDisk::pread(fd, data, size, offset);
    }
    int list(const std::string& directory, std::vector<std::string>& names) override {
        look();
        return PosixDisk::list(directory, names);
    }

  private:
    void look() {
        throwIfInterrupted();
        waiter_.runBeforeBlock();
    }

    Waiter& waiter_;
};

}  // namespace host
