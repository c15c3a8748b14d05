#pragma once

#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_support {

// A pseudo-terminal held open for a test: a real character device of this user's under
// /dev/pts; its path is empty when none could be had.
struct HeldPty {
    int master = -1;
    int slave = -1;
    std::string path;
    HeldPty() {
        char name[128];
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            path = name;
        }
    }
    ~HeldPty() {
        ::close(master);
        ::close(slave);
    }
    HeldPty(const HeldPty&) = delete;
    HeldPty& operator=(const HeldPty&) = delete;
    // The device's number, the last part of its path.
    std::string number() const { return std::filesystem::path(path).filename().string(); }
};

}  // namespace testing_support
