#pragma once

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/disk.h"
#include "files/dos.h"
#include "protocol/station.h"
#include "serial/io_port.h"
#include "support/scripted_sender.h"
#include "support/station_fixture.h"
#include "support/temp_dir.h"
#include "transfer/receive.h"

namespace receive_testing {

using Bytes = testing_support::ScriptedSender::Bytes;
using testing_support::ScriptedSender;

inline std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

inline Bytes wholeBlocks(Bytes contents) {
    contents.resize((contents.size() + 127) / 128 * 128, 0);
    return contents;
}

inline const std::string kQuestion = "Enter name for receive file(s): ?";

// The real disk, with a creation, a record write or a sync that can be made to fail.
class FaultyDisk : public files::PosixDisk {
  public:
    int open(const std::string& path, int flags, int mode) override {
        if ((flags & O_CREAT) != 0 && createErrno != 0) {
            return -createErrno;
        }
        return files::PosixDisk::open(path, flags, mode);
    }
    long pwrite(int fd, const std::uint8_t* data, std::size_t size, long offset) override {
        if (offset == writeFailOffset) {
            return -writeErrno;
        }
        return files::PosixDisk::pwrite(fd, data, size, offset);
    }
    int fsync(int fd) override { return syncErrno != 0 ? -syncErrno : files::PosixDisk::fsync(fd); }
    int createErrno = 0;
    long writeFailOffset = -1;
    int writeErrno = 0;
    int syncErrno = 0;
};

// A receiving station on machine 1: the test screen and keyboard, a scripted sender on the
// line, and drives A and B as the only two directories below one root, so that a test can see
// everything the program created anywhere near them.
struct ReceiveStation {
    testing_support::StationFixture f;
    testing_support::TempDir root;
    std::filesystem::path a = root.directory("a");
    std::filesystem::path b = root.directory("b");
    FaultyDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', a.string()}, {'B', b.string()}}};
    protocol::Station station{f.console, dos, f.port, f.op};
    ScriptedSender sender{f.port};
    std::vector<std::string> shownRow6;  // row 6 each time the screen was shown

    ReceiveStation() {
        station.machine = 1;
        station.pollBudget = std::chrono::milliseconds{20};
        f.terminal.onShow = [this](const console::Screen& screen) {
            shownRow6.push_back(trimmed(screen.rowText(6)));
        };
    }

    void run() { transfer::receiveOperation(station); }
    std::string row(int r) const { return trimmed(f.row(r)); }

    // Types a line; its first key waits for `when`.
    void type(std::string_view line, std::function<bool()> when = {}) {
        for (char c : line) {
            f.terminal.press(console::charKey(c), std::exchange(when, {}));
        }
        f.terminal.press(console::charKey(static_cast<char>(console::kEnter)), when);
    }
    void press(char c, std::function<bool()> when = {}) {
        f.terminal.press(console::charKey(c), std::move(when));
    }
    // The receive question stands on row 6 again after CAN went to the partner.
    std::function<bool()> askedAgainAfterCan() {
        return [this] {
            return row(6) == kQuestion &&
                   std::count(f.port.sent.begin(), f.port.sent.end(), protocol::kCan) > 0;
        };
    }

    // Times the receive screen ran the line set-up (programming the divisor needs DLAB).
    long lineSetups() const {
        return std::count_if(f.port.writes.begin(), f.port.writes.end(), [](const auto& write) {
            return write.first == serial::kLcr && (write.second & serial::kLcrDlab) != 0;
        });
    }
    bool shown(const std::string& text) const {
        return std::find(shownRow6.begin(), shownRow6.end(), text) != shownRow6.end();
    }

    static Bytes read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::filesystem::path& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Every entry below the root, as paths relative to it, in name order.
    std::vector<std::string> everything() const { return root.everything(); }
};

}  // namespace receive_testing
