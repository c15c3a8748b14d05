#pragma once

#include <chrono>
#include <string>

#include "console/console.h"
#include "files/disk.h"
#include "files/dos.h"
#include "protocol/station.h"
#include "support/fake_clock.h"
#include "support/memory_port.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"
#include "transfer/console_operator.h"

namespace testing_support {

// One station on the test screen, a scripted keyboard, an in-memory line and a fresh drive A:
// (and B: in a second directory), with instant pauses.
struct StationFixture {
    TempDir driveA;
    TempDir driveB;
    FakeClock clock;
    ScriptedTerminal terminal;
    console::Console console{terminal, clock, std::chrono::microseconds{0}};
    files::PosixDisk disk;
    files::Dos dos{disk,
                   files::DriveMap{{'A', driveA.path().string()}, {'B', driveB.path().string()}}};
    MemoryPort port{&clock};
    transfer::ConsoleOperator op{console};
    protocol::Station station{console, dos, port, op};

    std::string row(int r) const { return console.screen().rowText(r); }
};

}  // namespace testing_support
