/*
 * Checks how app::parseHostOptions turns a command line into HostOptions. Accepted lines are
 * compared field by field, while refused ones come from a table and must throw an app::OptionError
 * whose message names the fault on a single line. Both kinds go through one helper that builds
 * argc and argv.
 */
#include "app/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

using app::HostOptions;

// Takes the arguments by value because argv needs writable characters. The program name goes in
// before any pointer is taken, since inserting moves the strings and would leave earlier pointers
// stale.
HostOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tavren");
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return app::parseHostOptions(static_cast<int>(args.size()), argv.data());
}

TEST(HostOptions, DefaultsWithoutArguments) {
    const HostOptions options = parse({});
    EXPECT_EQ(options.request, HostOptions::Request::Run);
    EXPECT_EQ(options.com1, "/dev/ttyS0");
    EXPECT_TRUE(options.drives.empty());
    EXPECT_EQ(options.pauseStepUs, 20);
    EXPECT_EQ(options.pollBudgetMs, 3000);
}

// Covers both spellings, a value as the next word and a value after an equals sign. The drive
// letter a is stored as A.
TEST(HostOptions, TakesEveryOption) {
    testing_support::TempDir a;
    testing_support::TempDir b;
    const HostOptions options =
        parse({"--com1", "pty", "--drive", "a=" + a.path().string(),
               "--drive=B=" + b.path().string(), "--pause-step-us", "0", "--poll-budget-ms=250"});
    EXPECT_EQ(options.com1, "pty");
    EXPECT_EQ(options.drives.at('A'), a.path().string());
    EXPECT_EQ(options.drives.at('B'), b.path().string());
    // Zero is a valid pause step, whereas a poll budget of zero is refused in the table below.
    EXPECT_EQ(options.pauseStepUs, 0);
    EXPECT_EQ(options.pollBudgetMs, 250);
}

TEST(HostOptions, HelpAndVersionAreRequests) {
    EXPECT_EQ(parse({"--help"}).request, HostOptions::Request::Help);
    EXPECT_EQ(parse({"--version"}).request, HostOptions::Request::Version);
    EXPECT_EQ(parse({"-h"}).request, HostOptions::Request::Help);
    EXPECT_EQ(parse({"-V"}).request, HostOptions::Request::Version);
}

// One refused command line, with a piece of text that its message must contain. The name labels
// the test case.
struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

class HostOptionsRefuse : public testing::TestWithParam<BadLine> {};

// A line that parses without throwing reaches ADD_FAILURE, so an accepted bad line cannot pass
// unnoticed.
TEST_P(HostOptionsRefuse, WithOneLineNamingTheFault) {
    try {
        parse(GetParam().args);
        ADD_FAILURE() << "accepted";
    } catch (const app::OptionError& error) {
        EXPECT_NE(error.message.find(GetParam().mentions), std::string::npos) << error.message;
        EXPECT_EQ(error.message.find('\n'), std::string::npos) << error.message;
    }
}

// Some rows mark the edge of a range: a port to listen on may be 0, but a port to connect to
// starts at 1. HugeStep exceeds even 64 bits, so the number must be refused and not wrapped.
// DriveTwice gives B and b, which count as the same drive.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostOptionsRefuse,
    testing::Values(
        BadLine{"Unknown", {"--colour"}, "--colour"}, BadLine{"UnknownShort", {"-x"}, "-x"},
        BadLine{"Argument", {"extra"}, "extra"}, BadLine{"MissingValue", {"--com1"}, "--com1"},
        BadLine{"EmptyDevice", {"--com1="}, "--com1"},
        BadLine{"StandardInputIsTheTerminal", {"--com1", "-"}, "is for tavren send"},
        BadLine{"PortBeyond16Bits", {"--com1", "tcp:localhost:99999"}, "1 to 65535"},
        BadLine{"ListenPortBeyond16Bits", {"--com1", "tcp-listen:99999"}, "0 to 65535"},
        BadLine{"TcpWithoutPort", {"--com1", "tcp:localhost"}, "tcp:HOST:PORT"},
        BadLine{"NotANumber", {"--pause-step-us", "fast"}, "fast"},
        BadLine{"TrailingJunk", {"--pause-step-us", "20us"}, "20us"},
        BadLine{"Negative", {"--pause-step-us", "-1"}, "-1"},
        BadLine{"HugeStep", {"--pause-step-us", "99999999999999999999"}, "99999999999999999999"},
        BadLine{"ZeroBudget", {"--poll-budget-ms", "0"}, "poll-budget-ms"},
        BadLine{"DriveWithoutDirectory", {"--drive", "B="}, "LETTER=DIRECTORY"},
        BadLine{"DriveWithoutLetter", {"--drive", "=/tmp"}, "LETTER=DIRECTORY"},
        BadLine{"DriveLetterNotALetter", {"--drive", "1=/tmp"}, "LETTER=DIRECTORY"},
        BadLine{"DriveNotADirectory", {"--drive", "B=/nonexistent/tavren"}, "not a directory"},
        BadLine{"DriveTwice", {"--drive", "B=/tmp", "--drive", "b=/tmp"}, "twice"}),
    testing_support::CaseName{});

}  // namespace
