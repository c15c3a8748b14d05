/*
 * Turns command lines into Options and checks the fields, or checks that UsageError is thrown.
 * Lines are written as plain text and split by words() before parseOptions sees them, so no
 * argument in the tables can contain a space. Accepted lines each bring a function that inspects
 * the result; refused lines only have to throw, and a separate table fixes the exact messages. The
 * tests at the end cover version and help, which are accepted without any ends. No state is shared
 * between cases, so their order does not matter.
 */
#include "linesim/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include "support/case_name.h"

namespace linesim {
namespace {

using std::chrono::milliseconds;

// Splits at white space as a shell would, but without quoting. Several blanks in a row give no
// empty word, and empty text gives an empty list.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

// A command line and the function that looks at its result. If parsing throws, the function does
// not run and gtest reports the exception as the failure.
struct GoodCase {
    const char* args;
    std::function<void(const Options&)> check;
};

class GoodOptionsTest : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptionsTest, Parsed) {
    GetParam().check(parseOptions(words(GetParam().args)));
}

// Each check looks only at the fields its line is about. The first case also fixes the defaults
// for what is not given: no pacing, no drops, end b as the one to pull, and no restore.
INSTANTIATE_TEST_SUITE_P(
    Options, GoodOptionsTest,
    testing::Values(GoodCase{"--a pty --b pty:/tmp/x/b",
                             [](const Options& o) {
                                 EXPECT_EQ(o.ends[0].kind, EndKind::Pty);
                                 EXPECT_EQ(o.ends[0].path, "");
                                 EXPECT_EQ(o.ends[1].kind, EndKind::Pty);
                                 EXPECT_EQ(o.ends[1].path, "/tmp/x/b");
                                 EXPECT_EQ(o.cable.bitsPerSecond[0], 0u) << "unpaced unless asked";
                                 EXPECT_EQ(o.cable.faults.drop, 0);
                                 EXPECT_EQ(o.pullEnd, End::B);
                                 EXPECT_EQ(o.pullMode, PullMode::Close);
                                 EXPECT_EQ(o.restoreAfter, std::nullopt);
                             }},
                    GoodCase{"--a pty --b pty --bps 9600 --bps-ba 2400",
                             [](const Options& o) {
                                 // Index 0 is the direction from a to b, index 1 the way back.
                                 // --bps sets both, and the --bps-ba after it replaces only the
                                 // second, so 9600 and 2400 remain.
                                 EXPECT_EQ(o.cable.bitsPerSecond[0], 9600u);
                                 EXPECT_EQ(o.cable.bitsPerSecond[1], 2400u);
                             }},
                    GoodCase{"--bps-ab=300 --a=pty --b=pty --latency-ms=2.5 --seed=42",
                             [](const Options& o) {
                                 // Here values are joined with '=' and an option stands before the
                                 // ends; both must be accepted. Only one direction is given a
                                 // rate, so the other stays at 0.
                                 EXPECT_EQ(o.cable.bitsPerSecond[0], 300u);
                                 EXPECT_EQ(o.cable.bitsPerSecond[1], 0u);
                                 // Fractions of a millisecond are kept: 2.5 ms are 2,500,000 ns.
                                 EXPECT_EQ(o.cable.latency, Time{2'500'000});
                                 EXPECT_EQ(o.cable.seed, 42u);
                             }},
                    GoodCase{"--a pty --b pty --drop 0.01 --flip 1 --dup 0 --garbage 0.5",
                             [](const Options& o) {
                                 // Compared exactly, without a tolerance: the text must give the
                                 // same double as the literal. The 1 and 0 of the next two options
                                 // are the limits of what a probability may be.
                                 EXPECT_EQ(o.cable.faults.drop, 0.01);
                                 EXPECT_EQ(o.cable.faults.flip, 1);
                                 EXPECT_EQ(o.cable.faults.duplicate, 0);
                                 EXPECT_EQ(o.cable.faults.garbagePerSecond, 0.5);
                                 // No length was given after the rate, so the default of 16
                                 // applies. The next case gives one as 2:64.
                                 EXPECT_EQ(o.cable.faults.garbageMaxLength, 16u);
                             }},
                    GoodCase{"--a pty --b pty --garbage 2:64 --silence 0.1:250",
                             [](const Options& o) {
                                 EXPECT_EQ(o.cable.faults.garbagePerSecond, 2);
                                 EXPECT_EQ(o.cable.faults.garbageMaxLength, 64u);
                                 EXPECT_EQ(o.cable.faults.silencesPerSecond, 0.1);
                                 EXPECT_EQ(o.cable.faults.silenceLength, milliseconds(250));
                             }},
                    GoodCase{"--a pty --b pty --pull-after-ms 500 --pull-end a --pull-mode cut "
                             "--restore-after-ms 1500 "
                             "--duration-ms 9000 --stats s.txt --ready-file r.txt",
                             [](const Options& o) {
                                 EXPECT_EQ(o.pullAfter, milliseconds(500));
                                 EXPECT_EQ(o.pullEnd, End::A);
                                 EXPECT_EQ(o.pullMode, PullMode::Cut);
                                 // An optional value: unset in the first case, which means no
                                 // restore, and set only when the option is given.
                                 EXPECT_EQ(o.restoreAfter, milliseconds(1500));
                                 EXPECT_EQ(o.duration, milliseconds(9000));
                                 EXPECT_EQ(o.statsFile, "s.txt");
                                 EXPECT_EQ(o.readyFile, "r.txt");
                             }},
                    GoodCase{"--a /dev/ttyUSB0@2400 --b /dev/ttyS1",
                             [](const Options& o) {
                                 EXPECT_EQ(o.ends[0].kind, EndKind::Tty);
                                 EXPECT_EQ(o.ends[0].path, "/dev/ttyUSB0");
                                 // The rate follows '@' and is cut off the path. Without it a
                                 // serial device gets 9600, unlike the cable's own pacing, where
                                 // nothing given means 0.
                                 EXPECT_EQ(o.ends[0].bitsPerSecond, 2400u);
                                 EXPECT_EQ(o.ends[1].path, "/dev/ttyS1");
                                 EXPECT_EQ(o.ends[1].bitsPerSecond, 9600u);
                             }},
                    GoodCase{"--a tcp-listen:0 --b tcp-listen:0.0.0.0:5000",
                             [](const Options& o) {
                                 EXPECT_EQ(o.ends[0].kind, EndKind::TcpListen);
                                 EXPECT_EQ(o.ends[0].host, "127.0.0.1") << "loopback unless told";
                                 // Port 0 is allowed for listening, while the refused lines below
                                 // include it for connecting.
                                 EXPECT_EQ(o.ends[0].port, 0);
                                 EXPECT_EQ(o.ends[1].host, "0.0.0.0");
                                 EXPECT_EQ(o.ends[1].port, 5000);
                             }},
                    GoodCase{"--a pty --b echo --map 0a:0D0A,FF:FFFF,11:",
                             [](const Options& o) {
                                 EXPECT_EQ(o.ends[1].kind, EndKind::Echo);
                                 const ByteMap& map = o.cable.faults.map;
                                 // Hex digits may be in either case: the key was written 0a. The
                                 // replacement bytes keep their order.
                                 EXPECT_EQ(map[0x0A], (std::vector<std::uint8_t>{0x0D, 0x0A}));
                                 EXPECT_EQ(map[0xFF], (std::vector<std::uint8_t>{0xFF, 0xFF}));
                                 // "11:" maps to nothing at all, so the entry is present but
                                 // empty. That differs from the entry for 0D below, which is not
                                 // set, though 0D does occur as a replacement.
                                 EXPECT_EQ(map[0x11], std::vector<std::uint8_t>{});
                                 EXPECT_FALSE(map[0x0D]) << "a value not given is left alone";
                             }},
                    GoodCase{"--a tcp:localhost:2323 --b pty",
                             [](const Options& o) {
                                 EXPECT_EQ(o.ends[0].kind, EndKind::TcpConnect);
                                 EXPECT_EQ(o.ends[0].host, "localhost");
                                 EXPECT_EQ(o.ends[0].port, 2323);
                             }},
                    GoodCase{"--a unix:/run/user/1000/com1 --b pty",
                             [](const Options& o) {
                                 EXPECT_EQ(o.ends[0].kind, EndKind::UnixConnect);
                                 EXPECT_EQ(o.ends[0].path, "/run/user/1000/com1");
                             }}),
    // Numbered, then the start of the command line it tries.
    [](const testing::TestParamInfo<GoodCase>& instance) {
        // Many of these lines begin alike and are cut to 40 characters, so the index is what keeps
        // the names distinct, as gtest requires.
        return "Case" + std::to_string(instance.index) +
               testing_support::spelledName(instance.param.args).substr(0, 40);
    });

class BadOptionsTest : public testing::TestWithParam<const char*> {};

TEST_P(BadOptionsTest, Refused) {
    // Only the type of the exception counts here; the wording is checked in ARefusalNamesTheFault.
    EXPECT_THROW(parseOptions(words(GetParam())), UsageError) << GetParam();
}

// Several lines sit just beyond a limit or break one detail: a probability of 1.5 or -0.1, port
// 70000 where 65535 is the highest, garbage lengths 0 and 5000. Among the maps, 0A and 0a are the
// same key given twice, 0D0D0D is three bytes, D is half a byte, and a trailing comma leaves an
// empty entry.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptionsTest,
    testing::Values(
        "--a pty", "--b pty", "--a pty --b pty --drop 1.5", "--a pty --b pty --drop -0.1",
        "--a pty --b pty --flip x", "--a pty --b pty --dup 0.5x", "--a pty --b pty --garbage 1:0",
        "--a pty --b pty --garbage 1:5000", "--a pty --b pty --silence 1",
        "--a pty --b pty --bps -1", "--a pty --b pty --bps", "--a pty --b pty --pull-end c",
        "--a pty --b pty --pull-mode yank", "--a pty --b pty --colour red", "--a pty --b pty extra",
        "--a pty: --b pty", "--a tcp:host --b pty", "--a tcp:host:0 --b pty",
        "--a tcp-listen:70000 --b pty", "--a serial --b pty", "--a /dev/ttyS0@fast --b pty",
        "--a pty --b echo --map 0A", "--a pty --b echo --map 0A:0D,0a:0C",
        "--a pty --b echo --map 0A:0D0D0D", "--a pty --b echo --map 0A:D",
        "--a pty --b echo --map G1:00", "--a pty --b echo --map 0A:0D,", "--a unix: --b pty"),
    [](const testing::TestParamInfo<const char*>& instance) {
        // There is no index here, so every line in the table must give a different name.
        return testing_support::spelledName(instance.param);
    });

// A refusal names what is wrong: an option that does not exist is called unknown, whether or
// not a value follows it, and not one that lacks its value.
TEST(Options, ARefusalNamesTheFault) {
    // The messages must match in full. "--foo" comes without any ends, yet the unknown option is
    // what gets reported, and for --colour=red the name stops before the '='.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"--foo", "unknown option --foo"},
        {"--a pty --b pty --colour red", "unknown option --colour"},
        {"--a pty --b pty --colour=red", "unknown option --colour"},
        {"--a pty --b pty --bps", "--bps needs a value"},
        {"--a pty --b pty --live maybe", "--live: on or off"},
        {"--a pty", "both ends are needed: --a END --b END"},
        {"--a pty --b pty stray", "unexpected argument 'stray'"},
    };
    for (const auto& [args, message] : cases) {
        try {
            parseOptions(words(args));
            // Reached only if parseOptions returned normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << args << " was taken";
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message, message) << args;
        }
    }
}

TEST(Options, VersionNeedsNothingElse) {
    // No ends are given, which would be refused without --version.
    const Options options = parseOptions({"--version"});
    EXPECT_TRUE(options.version);
    EXPECT_FALSE(options.help);
}

TEST(Options, HelpNeedsNothingElseAndNamesEveryOption) {
    EXPECT_TRUE(parseOptions({"--help"}).help);
    const std::string help = helpText();
    // The list is kept by hand, so a new option is covered only once it is added here. The last
    // two entries are no options: the help must also mention a signal and a kind of end.
    for (const char* option : {"--a",
                               "--b",
                               "--bps",
                               "--bps-ab",
                               "--bps-ba",
                               "--latency-ms",
                               "--drop",
                               "--flip",
                               "--dup",
                               "--garbage",
                               "--silence",
                               "--seed",
                               "--pull-after-ms",
                               "--pull-end",
                               "--pull-mode",
                               "--restore-after-ms",
                               "--duration-ms",
                               "--ready-file",
                               "--stats",
                               "--version",
                               "SIGUSR1",
                               "tcp-listen:"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

TEST(Options, HelpFitsEightyColumns) {
    std::istringstream lines(helpText());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_LE(line.size(), 80U) << line;
    }
    // Empty text would pass the loop above without one check, so at least 31 lines are required.
    EXPECT_GT(count, 30);
}

}  // namespace
}  // namespace linesim
