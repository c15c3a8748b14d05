/*
 * Checks which paths are accepted as the place for a trace, and in what state the opening leaves
 * them. A case puts something at a path, opens it through one helper that turns success or the
 * thrown error into a short string, and compares that string. Where it matters, content and mode
 * are read back afterwards, to show that a refusal changed nothing. The steps that change an owner
 * or make a device node need root.
 */
#include "trace/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/held_pty.h"
#include "support/temp_dir.h"
#include "trace/wire_trace.h"

namespace trace {
namespace {

constexpr uid_t kNobody = 65534;

// What opening the path as the trace gave: "opened", or the refusal's words after the path.
std::string outcome(const std::string& path, std::span<const FileId> lines = {}) {
    // The file is closed with nothing written, so whatever a test finds in it afterwards is the
    // work of the opening itself.
    try {
        std::FILE* file = openTraceFile(path, lines);
        std::fclose(file);
        return "opened";
    } catch (const TraceError& error) {
        const std::string prefix = "--trace " + path + ": ";
        EXPECT_EQ(error.message.rfind(prefix, 0), 0u) << error.message;
        return error.message.substr(prefix.size());
    }
}

std::string text(const testing_support::TempDir& dir, const std::string& name) {
    const auto bytes = dir.read(name);
    return {bytes.begin(), bytes.end()};
}

unsigned modeOf(const std::filesystem::path& path) {
    struct stat file {};
    // lstat gives the mode of the path itself, not that of a link's target.
    EXPECT_EQ(::lstat(path.c_str(), &file), 0) << path;
    return file.st_mode & 07777;
}

using Pty = testing_support::HeldPty;

TEST(TraceFile, ANewFileIsMadeForItsOwnerAlone) {
    testing_support::TempDir dir;
    // With a umask of 0 the mode found is exactly the one asked for at creation; a umask of 077
    // would turn even 0666 into 0600 and hide the difference. The umask belongs to the whole
    // process, so it is put back before the check.
    const mode_t umaskBefore = ::umask(0);
    EXPECT_EQ(outcome((dir / "new").string()), "opened");
    ::umask(umaskBefore);
    EXPECT_EQ(modeOf(dir / "new"), 0600u);
}

TEST(TraceFile, ThisUsersOwnFileIsEmptiedAndMadePrivate) {
    testing_support::TempDir dir;
    dir.write("old", std::string("an earlier trace\n"));
    ASSERT_EQ(::chmod((dir / "old").c_str(), 0644), 0);
    EXPECT_EQ(outcome((dir / "old").string()), "opened");
    EXPECT_EQ(text(dir, "old"), "");
    EXPECT_EQ(modeOf(dir / "old"), 0600u);
}

// Nothing is written through a link, whoever made it, nor into what another user owns.
TEST(TraceFile, ALinkOrAnotherUsersFileIsRefusedUntouched) {
    testing_support::TempDir dir;
    dir.write("kept", std::string("precious\n"));
    std::filesystem::create_symlink(dir / "kept", dir / "link");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");
    EXPECT_EQ(outcome((dir / "link").string()), "a symbolic link, not followed");
    EXPECT_EQ(outcome((dir / "dangling").string()), "a symbolic link, not followed");
    EXPECT_FALSE(dir.exists("missing")) << "a dangling link made its target";
    EXPECT_EQ(text(dir, "kept"), "precious\n");
    // The skip leaves the test here, so an ordinary user still gets the link checks above.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's files need root to be made";
    }
    ASSERT_EQ(::chown((dir / "kept").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The umask cuts the mode given to mkfifo, so 0666 is set in a step of its own for the
    // comparison at the end.
    ASSERT_EQ(::chmod((dir / "fifo").c_str(), 0666), 0);
    ASSERT_EQ(::chown((dir / "fifo").c_str(), kNobody, kNobody), 0);
    // Root may write to both, so the refusal has to come from comparing owners, not from a failed
    // open. The FIFO has no reader either, yet its owner is what gets reported.
    for (const char* name : {"kept", "fifo"}) {
        EXPECT_EQ(outcome((dir / name).string()), "a file of another user, not written") << name;
    }
    EXPECT_EQ(text(dir, "kept"), "precious\n");
    EXPECT_EQ(modeOf(dir / "fifo"), 0666u);
}

// The line traced is never its trace, under its own name or another that leads to it; another
// terminal of this user's is a place to watch the trace, and a system device stays usable.
TEST(TraceFile, TheLineItselfIsRefusedAndAnotherTerminalTaken) {
    const Pty line;
    const Pty watch;
    ASSERT_FALSE(line.path.empty());
    ASSERT_FALSE(watch.path.empty());
    const std::vector<FileId> lines{*fileIdOfPath(line.path)};
    EXPECT_EQ(outcome(line.path, lines), "the serial line itself, not a trace file");
    EXPECT_EQ(outcome(watch.path, lines), "opened");
    EXPECT_EQ(outcome("/dev/null", lines), "opened");
    if (::geteuid() == 0) {
        testing_support::TempDir dir;
        struct stat device {};
        ASSERT_EQ(::stat(line.path.c_str(), &device), 0);
        // A second node with the same device number has its own name and inode, so the line can be
        // recognised here only by the device behind it.
        ASSERT_EQ(::mknod((dir / "alias").c_str(), S_IFCHR | 0600, device.st_rdev), 0);
        EXPECT_EQ(outcome((dir / "alias").string(), lines),
                  "the serial line itself, not a trace file");
    }
}

TEST(TraceFile, WhatIsNoFileIsRefused) {
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(outcome((dir / "folder").string()), "neither a file, a FIFO nor a character device");
    // When a parent directory is missing, the system's own error text is passed on.
    EXPECT_EQ(outcome((dir / "missing" / "trace").string()), "No such file or directory");
}

}  // namespace
}  // namespace trace
