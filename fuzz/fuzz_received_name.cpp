// A name frame's 11 name bytes and a receive entry, through the received-name formation, the
// file layer's name check and open received file on real drives, once as the menus' file layer
// and once as the command line's (which takes host paths for the names its user types): a name
// that holds anything DOS does not allow fails with 64 before it reaches the host, no file is
// made outside the drive directories, and a good name makes exactly the file it names, empty.
// Input: 11 name bytes, one byte whose bit 0 puts an older file of that name on the drive and
// whose bit 1 lets the command line replace it (--overwrite), then the entry.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/terminal.h"
#include "files/dos.h"
#include "files/dos_name.h"
#include "files/error.h"
#include "harness/check.h"
#include "harness/drive_sandbox.h"
#include "harness/fuzz_line.h"
#include "harness/fuzz_operator.h"
#include "protocol/control.h"
#include "protocol/frames.h"
#include "protocol/operator.h"
#include "protocol/received_name.h"
#include "protocol/receiver.h"
#include "protocol/station.h"
#include "support/fake_clock.h"
#include "transfer/console_operator.h"
#include "transfer/receive_naming.h"
#include "transfer/receive_pattern.h"

namespace {

using NameBytes = std::array<std::uint8_t, 11>;

constexpr std::string_view kEveryName = "********.***";
constexpr std::size_t kEntryMax = 40;

// An operator who answers "y" to the overwrite question and has nothing else to say, and
// notes the error message on row 6 when the screen is shown (the report wipes it afterwards).
class YesOperator : public console::Terminal {
  public:
    void show(const console::Screen& screen) override {
        const std::string row = screen.rowText(6);
        if (row.starts_with("ERROR : ")) {
            error = row.substr(0, row.find_last_not_of(' ') + 1);
        }
    }
    std::optional<console::Key> pollKey() override {
        if (++polls_ > kPatience) {
            throw fuzzing::OperatorGone{};
        }
        return console::charKey('y');
    }

    std::string error;

  private:
    static constexpr int kPatience = 1000;
    int polls_ = 0;
};

// The command line's operator: an existing file is replaced with --overwrite and kept without,
// and a kept file gets no other name.
class CommandLineOperator : public protocol::Operator {
  public:
    explicit CommandLineOperator(bool overwrite) : overwrite_(overwrite) {}
    bool replaceExisting(std::string_view, protocol::ExistingFile) override { return overwrite_; }
    std::string replacementName() override { return {}; }
    bool selectionCorrect() override { return true; }
    void refusalNotice(std::string_view, std::string_view) override {}
    void bytesChanged(const wire::ByteMap&) override {}
    void refusalNoticeWithdrawn() override {}
    bool cancelRequested() override { return false; }

  private:
    bool overwrite_;
};

enum class FrontEnd { Menus, CommandLine };

std::optional<files::DosName> parsed(const std::string& name) {
    try {
        return files::parseName(name);
    } catch (const files::FileError& error) {
        FUZZ_CHECK(error.code == files::kBadFileName, "a name refused with a code other than 64");
        return std::nullopt;
    }
}

// A part of a listing form that no host may see as it stands: one with a path separator, a
// point, a colon, a blank before its last character, or a byte that is no printable ASCII.
bool hostile(std::string_view part) {
    while (!part.empty() && part.back() == ' ') {
        part.remove_suffix(1);
    }
    return std::any_of(part.begin(), part.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte >= 0x7F || c == '/' || c == '\\' || c == '.' || c == ':';
    });
}

// Hostile parts, or a name part of blanks only.
bool badName(std::string_view listingForm) {
    const std::string_view name = listingForm.substr(0, 8);
    return name.find_first_not_of(' ') == std::string_view::npos || hostile(name) ||
           hostile(listingForm.substr(9));
}

void checkFormation(const std::string& name, std::string_view prefix, std::string_view pattern,
                    const NameBytes& bytes) {
    const std::string form = protocol::listingFormOfReceivedName(bytes);
    FUZZ_CHECK(name.size() == prefix.size() + 12 && name.starts_with(prefix),
               "a received name that is not the drive prefix and 12 characters");
    for (std::size_t p = 0; p < 12; ++p) {
        const bool wild = pattern[p] == '*' || pattern[p] == '?';
        FUZZ_CHECK(name[prefix.size() + p] == (wild ? form[p] : pattern[p]),
                   "a received name character taken from the wrong side");
    }
}

// What the sending end puts in a name frame comes back as the same name.
void checkRoundTrip(const files::DosName& name) {
    const protocol::NameFrame frame = protocol::buildNameFrame(name.listingForm());
    NameBytes bytes;
    std::copy_n(frame.begin() + 2, bytes.size(), bytes.begin());
    FUZZ_CHECK(frame[13] == protocol::checkByte(bytes) && frame[14] == protocol::kEot,
               "a name frame without its check byte and EOT");
    const auto back = parsed(protocol::receivedFileName("", kEveryName, bytes));
    FUZZ_CHECK(back && back->entry() == name.entry(), "a name that does not survive the line");
}

void checkOpen(fuzzing::DriveSandbox& sandbox, const std::string& name, std::string_view prefix,
               bool olderFile, FrontEnd front, bool overwrite) {
    const auto dosName = parsed(name);
    const std::string received = name.substr(prefix.size());
    const bool refused = !dosName || received.find(':') != std::string::npos;
    FUZZ_CHECK(refused || !badName(received),
               "a name with hostile characters taken as a file name");
    const char drive = dosName && dosName->drive != 0 ? dosName->drive : 'A';
    const bool mapped = drive == 'A' || drive == 'B';
    const bool older = !refused && mapped && olderFile;
    if (older) {
        sandbox.put(drive, files::upper(dosName->hostName()), "an older file");
    }

    testing_support::FakeClock clock;
    YesOperator keyboard;
    console::Console console(keyboard, clock, std::chrono::microseconds{0});
    const std::vector<fuzzing::LineEvent> silent;
    fuzzing::FuzzLine line(silent, fuzzing::Pacing::PerReply, clock, std::chrono::milliseconds{4});
    const bool commandLine = front == FrontEnd::CommandLine;
    files::Dos dos(sandbox.disk(), sandbox.drives(),
                   commandLine ? files::HostPaths::Taken : files::HostPaths::Refused);
    transfer::ConsoleOperator consoleOp{console};
    CommandLineOperator commandOp{overwrite};
    protocol::Operator& op = commandLine ? static_cast<protocol::Operator&>(commandOp) : consoleOp;
    protocol::Station station{console, dos, line, op};
    station.machine = 1;
    transfer::BatchFileOpener opener(station, std::string(prefix));
    protocol::ReceivedFile opened;
    try {
        opened = opener.open(name);
    } catch (const fuzzing::OperatorGone&) {
        FUZZ_CHECK(false, "open received file kept asking the operator");
    }

    if (refused || !mapped) {
        FUZZ_CHECK(opened.outcome == protocol::NameWaitOutcome::RestartNaming,
                   "a name that cannot be a file was not refused");
        FUZZ_CHECK(line.sent() == std::vector<std::uint8_t>{protocol::kCan},
                   "a refused name not answered with one CAN");
        FUZZ_CHECK(sandbox.files().empty(), "a refused name made a file");
        FUZZ_CHECK(keyboard.error ==
                       (refused ? "ERROR : INVALID FILENAME" : "ERROR : DISK DRIVE NOT READY"),
                   "a refused name reported with another message");
        return;
    }
    const auto files = sandbox.files();
    if (commandLine && older && !overwrite) {
        FUZZ_CHECK(opened.outcome == protocol::NameWaitOutcome::LocalAbort,
                   "a file in the way was not kept without --overwrite");
        FUZZ_CHECK(files.size() == 1 && sandbox.read(files[0]) == "an older file",
                   "a file kept without --overwrite was changed");
        return;
    }
    FUZZ_CHECK(opened.outcome == protocol::NameWaitOutcome::Continue && opened.name == name,
               "a good name was not opened under itself");
    FUZZ_CHECK(dos.underItsName(opened.file), "a file opened is not under its name");
    dos.close(opened.file);
    FUZZ_CHECK(files.size() == 1 && files[0].drive == drive && files[0].size == 0,
               "a good name did not make exactly one empty file on its drive");
    const auto made = files::hostEntryName(files[0].hostName);
    FUZZ_CHECK(made && made->entry() == dosName->entry(), "the file made has another name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::DriveSandbox sandbox;
    NameBytes bytes;
    bytes.fill(' ');
    std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
    const bool olderFile = size > bytes.size() && (data[bytes.size()] & 0x01) != 0;
    const bool overwrite = size > bytes.size() && (data[bytes.size()] & 0x02) != 0;
    // The typed-line input gives printable characters only.
    std::string entry;
    for (std::size_t i = bytes.size() + 1; i < size && entry.size() < kEntryMax; ++i) {
        if (data[i] >= 0x20 && data[i] < 0x7F) {
            entry.push_back(static_cast<char>(data[i]));
        }
    }
    const int descriptors = fuzzing::openDescriptors();

    auto pattern = transfer::receivePatternOf(entry);
    if (pattern) {
        FUZZ_CHECK(pattern->pattern.size() == 12 && pattern->pattern[8] == '.',
                   "a receive pattern that is not in listing form");
        FUZZ_CHECK(pattern->drivePrefix.empty() ||
                       (pattern->drivePrefix.size() == 2 && pattern->drivePrefix[1] == ':'),
                   "a drive prefix that is not a letter and a colon");
    } else {
        pattern = transfer::ReceivePattern{"", std::string(kEveryName)};
    }
    const std::string name =
        protocol::receivedFileName(pattern->drivePrefix, pattern->pattern, bytes);
    checkFormation(name, pattern->drivePrefix, pattern->pattern, bytes);
    if (const auto dosName = parsed(name)) {
        checkRoundTrip(*dosName);
    }
    for (const FrontEnd front : {FrontEnd::Menus, FrontEnd::CommandLine}) {
        checkOpen(sandbox, name, pattern->drivePrefix, olderFile, front, overwrite);
        FUZZ_CHECK(fuzzing::openDescriptors() == descriptors, "a file descriptor leaked");
        sandbox.checkContained();
        sandbox.clear();
    }
    return 0;
}
