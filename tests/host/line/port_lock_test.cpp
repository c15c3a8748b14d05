/*
 * Checks the lock files that keep two programs off one serial device, and the search for the
 * process holding a flock. A UucpLock writes its process id into a file in the lock directory when
 * constructed and removes that file when destroyed, so the tests use scopes to end a lock and then
 * look at the directory. A file already there is either respected, with a Com1Error naming the
 * holder, or taken over, depending on its content and on whether its process lives. Temporary
 * directories stand in for the system's lock directory.
 */
#include "host/line/port_lock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "host/line/com1_error.h"
#include "support/held_pty.h"
#include "support/temp_dir.h"

namespace {

// Pads the id with spaces on the left to ten characters and adds a newline: 4242 becomes six
// spaces, 4242 and the newline, 11 bytes in all. With the closing null that fits the 16-byte
// buffer.
std::string lockText(pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
}

std::string readText(const testing_support::TempDir& dir, const std::string& name) {
    const auto bytes = dir.read(name);
    return {bytes.begin(), bytes.end()};
}

// Reads the name the kernel keeps for the process; it stays empty if the file cannot be read.
std::string commandOf(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The id of a process that has ended.
pid_t deadProcess() {
    // The child leaves by _exit, so it runs none of the test program's exit handlers. The parent
    // must wait for it: until then the child is a zombie whose id still exists, and a lock with
    // that id would not look stale.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

struct UucpFixture : ::testing::Test {
    testing_support::TempDir dir;
    const std::string device = "/dev/ttyS7";
    const std::string lockName = "LCK..ttyS7";
};

TEST_F(UucpFixture, WritesTheProcessIdAsTenDigitsAndRemovesItAtTheEnd) {
    {
        host::UucpLock lock(dir.path(), device);
        EXPECT_EQ(lock.path(), dir / lockName);
        EXPECT_EQ(readText(dir, lockName), lockText(::getpid()));
        EXPECT_EQ(readText(dir, lockName).size(), 11u);
    }
    EXPECT_FALSE(dir.exists(lockName));
}

TEST_F(UucpFixture, ALiveHolderIsNamed) {
    // Process 1 runs as long as the system does, so its lock is always in force.
    dir.write(lockName, lockText(1));
    try {
        host::UucpLock lock(dir.path(), device);
        FAIL() << "took a live process's lock";
    } catch (const host::Com1Error& error) {
        EXPECT_EQ(error.message, "/dev/ttyS7 is in use by process 1 (" + commandOf(1) + ")");
    }
    // The refused attempt must leave the other holder's file exactly as it was.
    EXPECT_EQ(readText(dir, lockName), lockText(1));
}

TEST_F(UucpFixture, StaleLocksAreTakenOver) {
    // Two kinds of stale lock: a well-formed id whose process has ended, and text that holds no
    // id.
    for (const std::string& stale : {lockText(deadProcess()), std::string("garbage\n")}) {
        dir.write(lockName, stale);
        {
            host::UucpLock lock(dir.path(), device);
            EXPECT_EQ(readText(dir, lockName), lockText(::getpid()));
        }
        EXPECT_FALSE(dir.exists(lockName));
    }
}

// The 4-byte binary pid that older tools write.
std::string binaryPid(std::int32_t pid) {
    // Copies the id in the machine's own byte order, with no newline or padding.
    std::string bytes(sizeof pid, '\0');
    std::memcpy(bytes.data(), &pid, sizeof pid);
    return bytes;
}

// Whether a lock in force is left alone and a stale one taken over, by what the lock file
// holds and what kill(pid, 0) says of its process.
TEST_F(UucpFixture, TheHoldersLivenessDecidesATakeOver) {
    // No such process need exist, because the probe passed to the lock answers for it.
    constexpr pid_t kHolder = 4242;
    struct Case {
        const char* what;
        std::string content;
        // What the probe returns: 0 for a process that can be signalled, EPERM for one that exists
        // but belongs to another user, ESRCH for none. Only ESRCH makes a readable id stale.
        int probeError;
        std::optional<pid_t> asked;  // the pid the probe is asked about
        bool takenOver;
    };
    // Zero must be rejected before the probe is asked: kill(0, 0) addresses the caller's own
    // process group and succeeds, so a file of zeros would seem to be held for ever. Its row
    // therefore expects no question and a takeover, as do garbage and an empty file.
    const Case cases[] = {
        {"ASCII pid, alive", lockText(kHolder), 0, kHolder, false},
        {"ASCII pid, another user's", lockText(kHolder), EPERM, kHolder, false},
        {"ASCII pid, gone", lockText(kHolder), ESRCH, kHolder, true},
        {"ASCII pid without padding", "4242\n", EPERM, kHolder, false},
        {"binary pid, another user's", binaryPid(kHolder), EPERM, kHolder, false},
        {"binary pid, gone", binaryPid(kHolder), ESRCH, kHolder, true},
        {"binary zero", binaryPid(0), 0, std::nullopt, true},
        {"garbage", "garbage\n", 0, std::nullopt, true},
        {"empty", "", 0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(lockName, c.content);
        // Starts empty for each case, so a probe that was never called can be told from one asked
        // about some id.
        std::optional<pid_t> asked;
        const auto probe = [&](pid_t pid) {
            asked = pid;
            return c.probeError;
        };
        try {
            host::UucpLock lock(dir.path(), device, probe);
            EXPECT_TRUE(c.takenOver) << "took over a lock in force";
            EXPECT_EQ(readText(dir, lockName), lockText(::getpid()));
        } catch (const host::Com1Error& error) {
            EXPECT_FALSE(c.takenOver) << error.message;
            // Only the start is compared, since what follows the id depends on whether a process
            // 4242 happens to run on this machine.
            EXPECT_EQ(error.message.rfind("/dev/ttyS7 is in use by process 4242", 0), 0u)
                << error.message;
            EXPECT_EQ(readText(dir, lockName), c.content) << "a lock in force was touched";
        }
        EXPECT_EQ(asked, c.asked);
        // A refused lock leaves the file behind, and the next case must start without it. After a
        // takeover it is already gone, which remove accepts.
        std::filesystem::remove(dir / lockName);
    }
}

TEST_F(UucpFixture, ALockSomeoneElseTookIsNotRemoved) {
    {
        host::UucpLock lock(dir.path(), device);
        // Puts another process's id in the file while the lock is held; the destructor must notice
        // that the file is no longer its own.
        dir.write(lockName, lockText(1));
    }
    EXPECT_EQ(readText(dir, lockName), lockText(1));
}

TEST_F(UucpFixture, AnUnwritableDirectoryIsReported) {
    try {
        // The directory is never created, so the system's reason has to reach the message.
        host::UucpLock lock(dir / "missing", device);
        FAIL() << "locked in a missing directory";
    } catch (const host::Com1Error& error) {
        EXPECT_EQ(error.message, "cannot lock /dev/ttyS7: No such file or directory");
    }
}

TEST(FlockHolder, IsFoundInProcLocks) {
    testing_support::TempDir dir;
    dir.write("device", std::string());
    const std::string path = (dir / "device").string();
    EXPECT_EQ(host::flockHolder(path), std::nullopt);
    // Reading is enough here, as flock does not ask for write access. This is the only descriptor
    // of the open file, so closing it below drops the lock.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(host::flockHolder(path), ::getpid());
    ::close(fd);
    EXPECT_EQ(host::flockHolder(path), std::nullopt);
}

}  // namespace

namespace {

using Pty = testing_support::HeldPty;

// A pseudo-terminal's lock is never LCK..N, which another device named N would share; a link
// is locked under the name of the device it leads to.
TEST(UucpLockName, IsTheDevicesPathFromDevAndNeverABareNumber) {
    // Both terminals stay open to the end of the test, so their numbers differ and cannot be
    // reused meanwhile.
    const Pty one;
    const Pty two;
    ASSERT_FALSE(one.path.empty());
    ASSERT_FALSE(two.path.empty());
    testing_support::TempDir links;
    std::filesystem::create_directories(links / "one");
    std::filesystem::create_directories(links / "two");
    // Both links have the same last name, so a lock named after the link would be the same for two
    // different devices.
    std::filesystem::create_symlink(one.path, links / "one" / "line");
    std::filesystem::create_symlink(two.path, links / "two" / "line");
    for (const auto& [device, name] : {
             std::pair{std::string("/dev/null"), std::string("LCK..null")},
             std::pair{std::string("/dev/ttyS77"),
                       std::string("LCK..ttyS77")},  // not there: as given
             std::pair{one.path, "LCK..pts_" + one.number()},
             std::pair{(links / "one" / "line").string(), "LCK..pts_" + one.number()},
             std::pair{(links / "two" / "line").string(), "LCK..pts_" + two.number()},
         }) {
        EXPECT_EQ(host::lockFileName(device), name) << device;
    }
    testing_support::TempDir locks;
    // The two locks are held at once in one directory, which works only if their names differ.
    host::UucpLock first(locks.path(), (links / "one" / "line").string());
    host::UucpLock second(locks.path(), (links / "two" / "line").string());
    EXPECT_EQ(first.path(), locks / ("LCK..pts_" + one.number()));
    EXPECT_EQ(second.path(), locks / ("LCK..pts_" + two.number()));
}

// Another user may put anything at a name in the lock directory: the lock never writes
// through it, and nothing there holds the program up.
TEST_F(UucpFixture, NothingPutInTheLockDirectoryIsWrittenThroughOrWaitedFor) {
    dir.write("victim", std::string("precious\n"));
    // Opening a FIFO to read normally blocks until a writer comes, so a plain open of the old lock
    // file would hang here.
    ASSERT_EQ(::mkfifo((dir / lockName).c_str(), 0600), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // In a child, so that a lock that waits on the FIFO is seen as a failure, not a hang.
        ::alarm(5);
        // A link at the temporary name that a lock writer's process id would give.
        std::filesystem::create_symlink(dir / "victim",
                                        dir / ("LTMP." + std::to_string(::getpid())));
        // The exit status carries the result: 0 for a lock with the right content, 1 for wrong
        // content, 2 for a refusal. Leaving by _exit skips the lock's destructor, so the lock file
        // stays behind and the loop in the parent allows for it.
        try {
            host::UucpLock lock(dir.path(), device);
            ::_exit(readText(dir, lockName) == lockText(::getpid()) ? 0 : 1);
        } catch (const host::Com1Error&) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If the alarm ended the child, WIFEXITED is false, so a hang fails here as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(readText(dir, "victim"), "precious\n");
    // Besides the victim and the lock, only the link planted under the child's id may remain; any
    // other name is a temporary file not cleaned up.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const auto name = entry.path().filename().string();
        EXPECT_TRUE(name == "victim" || name == lockName || name == "LTMP." + std::to_string(child))
            << name << " was left behind";
    }
}

TEST_F(UucpFixture, TheLockFileIsReadableByAll) {
    host::UucpLock lock(dir.path(), device);
    // Programs of other users have to read the id to tell whether the holder lives, while only the
    // owner may write it.
    EXPECT_EQ(std::filesystem::status(lock.path()).permissions(), std::filesystem::perms(0644));
}

}  // namespace
