#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_operator.h"
#include "app/command_options.h"
#include "app/keyless_terminal.h"
#include "console/console.h"
#include "files/disk.h"
#include "files/dos.h"
#include "protocol/station.h"
#include "support/fake_clock.h"
#include "support/memory_port.h"
#include "support/temp_dir.h"

namespace command_testing {

using Bytes = std::vector<std::uint8_t>;

// A command's station on machine 1: the console that no step may ask for a key, the command
// line's operator, an in-memory line and drive A in a fresh directory (the only thing in a
// root of its own, so that a test sees whatever is made beside it), whose drives take host
// paths as a command's do.
struct CommandStation {
    explicit CommandStation(app::Command command, bool overwrite = false)
        : op(overwrite, std::chrono::milliseconds{60'000}) {
        options.command = command;
        options.machine = 1;
        options.overwrite = overwrite;
        // Plain names are DOS names on drive A, as with --drive A=.
        options.host.drives['A'] = driveA.string();
        station.machine = 1;
        station.pollBudget = std::chrono::milliseconds{20};
        op.watch(
            clock, station.progress, station.endings, [] {},
            [this](std::string_view text) { notices.emplace_back(text); });
    }

    testing_support::TempDir root;
    std::filesystem::path driveA = root.directory("a");
    testing_support::FakeClock clock;
    app::KeylessTerminal terminal;
    console::Console console{terminal, clock, std::chrono::microseconds{0}};
    files::PosixDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', driveA.string()}}, files::HostPaths::Taken};
    testing_support::MemoryPort port{&clock};
    app::CommandOperator op;
    protocol::Station station{console, dos, port, op};
    app::CommandOptions options;
    std::vector<std::string> notices;

    std::string path(const std::string& name) const { return (driveA / name).string(); }
    void write(const std::string& name, const Bytes& bytes) const {
        root.write("a/" + name, bytes);
    }
    Bytes read(const std::string& name) const { return root.read("a/" + name); }
    // Every entry below the root, as paths relative to it, in name order.
    std::vector<std::string> everything() const { return root.everything(); }
};

}  // namespace command_testing
