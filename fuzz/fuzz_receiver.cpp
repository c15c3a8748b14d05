// The whole receive operation, single-file and batch, on real drives in a sandbox, with the
// partner's side of the line taken from the input. The operator types the entry, answers "y"
// while bytes keep coming and presses Escape once the line has nothing more to give.
// Input: one byte (bits 0-1 the machine, bits 2-5 the receive entry), then a line script
// (harness/line_script.h).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "files/dos.h"
#include "files/error.h"
#include "harness/check.h"
#include "harness/drive_sandbox.h"
#include "harness/fuzz_line.h"
#include "harness/fuzz_operator.h"
#include "harness/line_script.h"
#include "protocol/control.h"
#include "protocol/station.h"
#include "support/fake_clock.h"
#include "transfer/console_operator.h"
#include "transfer/receive.h"

namespace {

constexpr auto kBudget = std::chrono::milliseconds{4};
constexpr std::size_t kBlock = 128;
constexpr std::size_t kFrame = 133;

// Four names for a single file, the rest receive patterns for a batch; C: is not ready.
constexpr std::array<std::string_view, 16> kEntries{
    "DATA.TXT",     "b:out",    "A:README", "X",     "*.*",   "B:*.*",      "B:X*.*", "*.T?T",
    "????????.???", "A:AB*.C*", "*.",       "b:?.*", "*.EXE", "Q???????.*", "c:*.*",  "*.?",
};

using Block = std::array<std::uint8_t, kBlock>;

// The data of every 133-byte stretch of the partner's bytes that passes the block-frame test:
// nothing else may end up in a received file.
std::set<Block> goodBlocksIn(const std::vector<std::uint8_t>& bytes) {
    std::set<Block> blocks;
    for (std::size_t at = 0; at + kFrame <= bytes.size(); ++at) {
        const std::uint8_t* frame = bytes.data() + at;
        if (frame[0] != protocol::kSoh || frame[1] + frame[2] != 255 ||
            frame[132] != protocol::kNak) {
            continue;
        }
        unsigned sum = 0;
        for (std::size_t i = 3; i < 3 + kBlock; ++i) {
            sum += frame[i];
        }
        if ((sum & 0xFF) == frame[131]) {
            Block block;
            std::copy_n(frame + 3, kBlock, block.begin());
            blocks.insert(block);
        }
    }
    return blocks;
}

void checkReceivedFiles(const fuzzing::DriveSandbox& sandbox,
                        const std::vector<std::uint8_t>& partnerBytes) {
    sandbox.checkContained();
    const auto files = sandbox.files();
    if (files.empty()) {
        return;
    }
    const std::set<Block> good = goodBlocksIn(partnerBytes);
    for (const fuzzing::DriveFile& file : files) {
        FUZZ_CHECK(file.size % kBlock == 0, "a received file whose length is no multiple of 128");
        const std::string bytes = sandbox.read(file);
        for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
            Block block;
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kBlock, block.begin());
            FUZZ_CHECK(good.count(block) == 1, "a stored block that no good block frame carried");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::DriveSandbox sandbox;
    if (size == 0) {
        return 0;
    }
    const int machine = (data[0] & 0x03) + 1;
    const std::string entry(kEntries[(data[0] >> 2) & 0x0F]);
    const auto events = fuzzing::parseLineScript(std::span(data + 1, size - 1));
    const int descriptors = fuzzing::openDescriptors();

    testing_support::FakeClock clock;
    fuzzing::FuzzLine line(events, fuzzing::Pacing::PerReply, clock, kBudget);
    fuzzing::FuzzOperator keyboard(entry, line);
    console::Console console(keyboard, clock, std::chrono::microseconds{0});
    {
        files::Dos dos(sandbox.disk(), sandbox.drives());
        transfer::ConsoleOperator op{console};
        protocol::Station station{console, dos, line, op};
        station.pollBudget = kBudget;
        station.machine = machine;
        try {
            transfer::receiveOperation(station);
            FUZZ_CHECK(fuzzing::openDescriptors() == descriptors,
                       "a file left open after the receive operation");
        } catch (const fuzzing::OperatorGone&) {
            // The program waits for an answer nobody gives: the run ends here.
        } catch (const files::FileError&) {
            FUZZ_CHECK(false, "a file error that no report caught");
        }
    }
    FUZZ_CHECK(fuzzing::openDescriptors() == descriptors, "a file descriptor leaked");
    for (std::uint8_t byte : line.sent()) {
        FUZZ_CHECK(byte == protocol::kAck || byte == protocol::kNak || byte == protocol::kCan,
                   "the receiving end sent a byte other than ACK, NAK or CAN");
    }
    checkReceivedFiles(sandbox, fuzzing::bytesOf(events));
    sandbox.clear();
    return 0;
}
