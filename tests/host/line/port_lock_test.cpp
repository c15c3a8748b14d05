#include "host/line/port_lock.h"

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "host/line/com1.h"
#include "support/temp_dir.h"

namespace {

std::string lockText(pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
}

std::string readText(const testing_support::TempDir& dir, const std::string& name) {
    const auto bytes = dir.read(name);
    return {bytes.begin(), bytes.end()};
}

std::string commandOf(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The id of a process that has ended.
pid_t deadProcess() {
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
    dir.write(lockName, lockText(1));
    try {
        host::UucpLock lock(dir.path(), device);
        FAIL() << "took a live process's lock";
    } catch (const host::Com1Error& error) {
        EXPECT_EQ(error.message, "/dev/ttyS7 is in use by process 1 (" + commandOf(1) + ")");
    }
    EXPECT_EQ(readText(dir, lockName), lockText(1));
}

TEST_F(UucpFixture, StaleLocksAreTakenOver) {
    for (const std::string& stale : {lockText(deadProcess()), std::string("garbage\n")}) {
        dir.write(lockName, stale);
        {
            host::UucpLock lock(dir.path(), device);
            EXPECT_EQ(readText(dir, lockName), lockText(::getpid()));
        }
        EXPECT_FALSE(dir.exists(lockName));
    }
}

TEST_F(UucpFixture, ALockSomeoneElseTookIsNotRemoved) {
    {
        host::UucpLock lock(dir.path(), device);
        dir.write(lockName, lockText(1));
    }
    EXPECT_EQ(readText(dir, lockName), lockText(1));
}

TEST_F(UucpFixture, AnUnwritableDirectoryIsReported) {
    try {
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
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(host::flockHolder(path), ::getpid());
    ::close(fd);
    EXPECT_EQ(host::flockHolder(path), std::nullopt);
}

}  // namespace

namespace {

// Links named alike that lead to different devices must not share a lock, and a link is
// locked under its device's name.
TEST(UucpLockName, IsTheDeviceALinkLeadsTo) {
    testing_support::TempDir locks;
    testing_support::TempDir links;
    std::filesystem::create_directories(links / "one");
    std::filesystem::create_directories(links / "two");
    links.write("ttyX1", std::string{});
    links.write("ttyX2", std::string{});
    std::filesystem::create_symlink(links / "ttyX1", links / "one" / "line");
    std::filesystem::create_symlink(links / "ttyX2", links / "two" / "line");

    host::UucpLock first(locks.path(), (links / "one" / "line").string());
    host::UucpLock second(locks.path(), (links / "two" / "line").string());
    EXPECT_EQ(first.path(), locks / "LCK..ttyX1");
    EXPECT_EQ(second.path(), locks / "LCK..ttyX2");
}

}  // namespace
