/*
 * Tests how the words after send or receive become a CommandOptions, and which of them are
 * refused. Every case goes through parse, which builds an argv as main would receive it and calls
 * the real parser. Good input is checked by the fields it sets; bad input must throw an
 * OptionError whose message contains a given phrase. The refusals and the accepted host paths
 * belong together: the same name may pass as a single host file and fail in a batch or on a DOS
 * drive.
 */
#include "app/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::Command;
using app::CommandOptions;
using app::OptionError;

// Puts the command word first, where argv has the program's name, and closes the array with a null
// pointer as main's argv is closed. The count is taken from args, so it leaves the null out. args
// is a copy, which gives the parser strings it may write to.
CommandOptions parse(Command command, std::vector<std::string> args) {
    args.insert(args.begin(), command == Command::Send ? "send" : "receive");
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return app::parseCommandOptions(command, static_cast<int>(args.size()), argv.data());
}

// The words are matched exactly, case included. Anything else, such as an option in first place,
// gives an empty result and not an error, so the caller can go on to treat it as something other
// than a command.
TEST(CommandOptions, CommandWords) {
    EXPECT_EQ(app::commandNamed("send"), Command::Send);
    EXPECT_EQ(app::commandNamed("receive"), Command::Receive);
    EXPECT_FALSE(app::commandNamed("--com1"));
    EXPECT_FALSE(app::commandNamed("Send"));
}

// Tried with receive because machine 4 is refused for send, as BadUsageIsRefused shows; with send
// the last pair would throw.
TEST(CommandOptions, MachineByNumberOrNameAnyCase) {
    const std::vector<std::pair<std::string, int>> cases{
        {"1", 1}, {"tambrel", 1}, {"2", 2}, {"VOLANT", 2}, {"3", 3}, {"Ibm", 3}, {"apple", 4}};
    for (const auto& [given, machine] : cases) {
        EXPECT_EQ(parse(Command::Receive, {"--machine", given}).machine, machine) << given;
    }
}

// Mixes the two ways to give a value, "--machine=ibm" and "--speed 2400", and puts options after
// the first name. The names must come out in the order given, with no option's value among them.
// B:C.BIN is accepted only because --drive B=. gives that drive.
TEST(CommandOptions, SendTakesHostOptionsAndItsOwn) {
    const CommandOptions options = parse(
        Command::Send, {"--com1", "pty", "--machine=ibm", "--speed", "2400", "--timeout", "30",
                        "--list", "A.TXT", "--poll-budget-ms", "500", "--drive", "B=.", "B:C.BIN"});
    EXPECT_EQ(options.host.com1, "pty");
    EXPECT_EQ(options.host.pollBudgetMs, 500);
    EXPECT_EQ(options.machine, 3);
    // The option takes bits per second but the field holds a place in the speed table, counted
    // from 1: 2400 is the eighth speed.
    EXPECT_EQ(options.speedIndex, 8);
    ASSERT_TRUE(options.timeout);
    EXPECT_EQ(options.timeout->count(), 30);
    EXPECT_TRUE(options.list);
    EXPECT_FALSE(options.overwrite);
    EXPECT_EQ(options.names, (std::vector<std::string>{"A.TXT", "B:C.BIN"}));
    // Nobody reads a command's screen: no pauses unless asked for.
    EXPECT_EQ(options.host.pauseStepUs, 0);
}

TEST(CommandOptions, ReceiveDefaultsToEveryName) {
    const CommandOptions options = parse(Command::Receive, {"--machine", "4", "--overwrite"});
    EXPECT_EQ(options.names, std::vector<std::string>{"*.*"});
    EXPECT_TRUE(options.overwrite);
    EXPECT_FALSE(options.speedIndex);
    // Nobody may be watching: it gives up by itself after two minutes with nothing moving.
    EXPECT_EQ(options.timeout, std::chrono::seconds{120});
}

// Zero is stored as no time-out at all, an empty optional, so code that reads the field must not
// take empty for "use the default". 86400 seconds, one day, is the largest value accepted; 86401
// is among the refusals further down.
TEST(CommandOptions, TimeoutZeroWaitsForEver) {
    EXPECT_FALSE(parse(Command::Send, {"--machine", "3", "--timeout", "0", "A.TXT"}).timeout);
    EXPECT_EQ(parse(Command::Send, {"--machine", "3", "--timeout", "86400", "A.TXT"}).timeout,
              std::chrono::seconds{86400});
}

// The index counts from 1 in rising order of speed, 50 bit/s being 1 and 9600 being 10. A speed
// outside the table, such as 1000, is refused and not rounded to a neighbour.
TEST(CommandOptions, EverySpeedOfTheTable) {
    const std::vector<std::pair<std::string, int>> cases{
        {"50", 1},  {"75", 2},   {"110", 3},  {"150", 4},  {"300", 5},
        {"600", 6}, {"1200", 7}, {"2400", 8}, {"4800", 9}, {"9600", 10}};
    for (const auto& [bps, index] : cases) {
        EXPECT_EQ(parse(Command::Send, {"--machine", "1", "--speed", bps, "X"}).speedIndex, index);
    }
}

// Each is given alone, without the --machine and FILE that a send otherwise must have, so the
// request has to be recognised before the parser complains about what is missing.
TEST(CommandOptions, HelpAndVersionNeedNothingElse) {
    using Request = app::HostOptions::Request;
    const std::vector<std::pair<std::string, Request>> cases{{"--help", Request::Help},
                                                             {"-h", Request::Help},
                                                             {"--version", Request::Version},
                                                             {"-V", Request::Version}};
    for (const auto& [given, request] : cases) {
        EXPECT_EQ(parse(Command::Send, {given}).host.request, request) << given;
        EXPECT_EQ(parse(Command::Receive, {given}).host.request, request) << given;
    }
}

// A lone "-" starts like an option but is a value here, both as a separate word and after the
// equals sign.
TEST(CommandOptions, StandardInputAndOutputAsTheLine) {
    const CommandOptions options =
        parse(Command::Receive, {"--com1", "-", "--machine", "3", "--strip-padding"});
    EXPECT_EQ(options.host.com1, "-");
    EXPECT_TRUE(options.stripPadding);
    EXPECT_EQ(parse(Command::Send, {"--com1=-", "--machine", "3", "A.TXT"}).host.com1, "-");
}

// Each help text gives the pause step's default its own program takes.
TEST(CommandOptions, HelpGivesThePauseStepDefaultThatApplies) {
    const std::string line =
        "  --pause-step-us N    length of one pause step in microseconds (default ";
    // Each help text is paired with the value its own program ends up with: the two commands
    // through the parser, the main program through a default HostOptions. If one default changes
    // and its help does not, the pair no longer matches.
    const std::vector<std::pair<std::string, long>> cases = {
        {app::commandUsage(Command::Send),
         parse(Command::Send, {"--machine", "1", "X"}).host.pauseStepUs},
        {app::commandUsage(Command::Receive),
         parse(Command::Receive, {"--machine", "1"}).host.pauseStepUs},
        {app::usageText(), app::HostOptions{}.pauseStepUs},
    };
    for (const auto& [usage, pauseStep] : cases) {
        const std::size_t at = usage.find(line);
        ASSERT_NE(at, std::string::npos) << usage;
        // Three characters are enough for the number, and std::stol stops at the first one that is
        // no digit: "0) " is read as 0. A default of four digits or more would be cut short here,
        // so the 3 has to grow with it.
        const std::string given = usage.substr(at + line.size(), 3);
        EXPECT_EQ(std::stol(given), pauseStep) << usage.substr(at, 120);
    }
}

TEST(CommandOptions, BadUsageIsRefused) {
    struct Case {
        Command command;
        std::vector<std::string> args;
        // Only a part of the message, looked for anywhere in it, so the rest of the wording may
        // change freely.
        std::string says;
    };
    // Each case should be wrong in one way only, so that the phrase shows which rule refused it.
    // The limits come in pairs with accepted values elsewhere: 86401 seconds against 86400, for
    // example. /no/such/dir and /proc/1 separate two rules for --into: the first does not exist,
    // the second does but takes no new file. The cases with a directory as NAME cover spellings
    // with and without a trailing slash, and the dot names.
    const std::vector<Case> cases{
        {Command::Send, {"A.TXT"}, "--machine is needed"},
        {Command::Send, {"--machine", "5", "A.TXT"}, "--machine wants"},
        {Command::Send,
         {"--machine", "apple", "A.TXT"},
         "machine 4 (apple): the APPLE ][/][e only sends to this machine; use tavren receive"},
        {Command::Send, {"--machine", "1"}, "send wants a FILE"},
        {Command::Send, {"--machine", "1", "A.TXT", "*.BIN"}, "comes alone"},
        {Command::Send, {"--machine", "1", "A.TXT", "@LIST"}, "comes alone"},
        {Command::Send, {"--machine", "1", "?"}, "names no file"},
        {Command::Send, {"--machine", "1", "@"}, "names no file"},
        {Command::Send, {"--machine", "1", "--overwrite", "A.TXT"}, "--overwrite is for receive"},
        {Command::Send, {"--machine", "1", "--speed", "1000", "A.TXT"}, "--speed wants"},
        {Command::Send, {"--machine", "1", "--timeout", "-1", "A.TXT"}, "--timeout wants"},
        {Command::Send, {"--machine", "1", "--timeout", "86401", "A.TXT"}, "--timeout wants"},
        {Command::Send, {"--machine", "1", "--timeout", "x", "A.TXT"}, "--timeout wants"},
        {Command::Send, {"--machine"}, "wants a value"},
        {Command::Send, {"--machine", "1", "--bogus", "A.TXT"}, "unknown option"},
        {Command::Receive, {"--machine", "1", "A.TXT", "B.TXT"}, "one NAME or PATTERN"},
        {Command::Receive, {"--machine", "1", "*"}, "no receive pattern"},
        {Command::Receive, {"--machine", "1", ".*"}, "no receive pattern"},
        {Command::Receive, {"--machine", "1", "?"}, "names no file"},
        // A drive that was not given, refused before the line is opened.
        {Command::Receive, {"--machine", "1", "C:*.*"}, "drive C: is not given"},
        {Command::Send, {"--machine", "1", "c:A.TXT"}, "drive C: is not given"},
        {Command::Send, {"--machine", "1", "A.TXT", "D:B.TXT"}, "drive D: is not given"},
        {Command::Send, {"--machine", "1", "@E:LIST"}, "drive E: is not given"},
        // A DOS name is taken in full or not at all.
        {Command::Receive,
         {"--machine", "1", "--drive", "A=.", "toolongname.bin"},
         "the name part has more than 8 characters"},
        {Command::Receive,
         {"--machine", "1", "--drive", "A=.", "NAME.HTML"},
         "the extension has more than 3 characters"},
        {Command::Receive,
         {"--machine", "1", "toolongname.*"},
         "the name part has more than 8 characters"},
        {Command::Send, {"--machine", "1", "A:toolongname.bin"}, "is no DOS 8 + 3 name"},
        {Command::Send, {"--machine", "1", "A:*.HTML"}, "is no DOS 8 + 3 name"},
        // A batch's host file needs an 8 + 3 name for the line.
        {Command::Send,
         {"--machine", "1", "A.TXT", "/tmp/archive.tar.gz"},
         "'/tmp/archive.tar.gz' has no DOS 8 + 3 name to go on the line: it has more than one dot"},
        {Command::Send,
         {"--machine", "1", "A.TXT", "dir/a long name"},
         "'dir/a long name' has no DOS 8 + 3 name to go on the line"},
        // Where received files go must exist and take them.
        {Command::Receive, {"--machine", "1", "--into", "/no/such/dir"}, "is not a directory"},
        {Command::Receive, {"--machine", "1", "--into", "/proc/1"}, "cannot be written"},
        {Command::Receive,
         {"--machine", "1", "--into", ".", "--drive", "A=.", "*.*"},
         "--into and --drive A= both"},
        {Command::Receive,
         {"--machine", "1", "--into", ".", "--drive", "B=.", "B:*.*"},
         "--into takes a pattern without a drive"},
        {Command::Receive, {"--machine", "1", "--into", ".", "NAME.TXT"}, "--into is for a batch"},
        {Command::Send, {"--machine", "1", "--into", ".", "NAME.TXT"}, "--into is for receive"},
        {Command::Receive, {"--machine", "1", "/no/such/dir/file"}, "is not a directory"},
        // A single file's name that is a directory, not a file to make in one.
        {Command::Receive, {"--machine", "1", "."}, "'.' is a directory: receive wants the NAME"},
        {Command::Receive, {"--machine", "1", "/"}, "'/' is a directory"},
        {Command::Receive, {"--machine", "1", ".."}, "'..' is a directory"},
        {Command::Receive, {"--machine", "1", "/tmp/"}, "'/tmp/' is a directory"},
        {Command::Receive, {"--machine", "1", "/tmp"}, "'/tmp' is a directory"},
        {Command::Receive, {"--machine", "1", "/tmp/.."}, "'/tmp/..' is a directory"},
        {Command::Send, {"--machine", "1", "--strip-padding", "A.TXT"}, "is for receive"},
        {Command::Receive, {"--com1", "-", "--machine", "1", "--list"}, "makes the line"},
        {Command::Send, {"--machine", "1", "-x", "A.TXT"}, "unknown option '-x'"},
    };
    // A case that is accepted is noted and the loop goes on, so one run shows every wrong case.
    // Only OptionError is caught; another kind of exception leaves the loop and fails the test.
    for (const auto& c : cases) {
        try {
            parse(c.command, c.args);
            ADD_FAILURE() << "accepted: " << testing::PrintToString(c.args);
        } catch (const OptionError& error) {
            EXPECT_NE(error.message.find(c.says), std::string::npos)
                << error.message << " for " << testing::PrintToString(c.args);
        }
    }
}

TEST(CommandOptions, HostPathsAndDosNames) {
    struct Case {
        Command command;
        std::vector<std::string> args;
    };
    // Set against the refusals above. toolongname.bin passes here as a host file, but with --drive
    // A=. it is a DOS name and too long. A name with two dots passes for a single send and fails
    // in a batch, where the name travels on the line. A:X passes with only drive B given, so A
    // needs no --drive, while C, D and E do. A drive's letter may be given in either case.
    const std::vector<Case> cases{
        // A single file goes by any host path; its name never goes on the line.
        {Command::Send, {"/etc/hostname"}},
        {Command::Send, {"a long file name.tar.gz"}},
        {Command::Receive, {"toolongname.bin"}},
        {Command::Receive, {"/tmp/any name at all"}},
        // A batch's host files go under their 8 + 3 base names.
        {Command::Send, {"/tmp/hello.txt", "dir/Other.Bin"}},
        {Command::Receive, {"--into", "/tmp"}},
        {Command::Receive, {"--into", "/tmp", "*.TXT"}},
        // The drives as before.
        {Command::Send, {"--drive", "A=.", "HELLO.TXT"}},
        {Command::Send, {"--drive", "B=.", "B:HELLO.TXT", "A:X"}},
        {Command::Receive, {"--drive", "b=.", "B:*.*"}},
    };
    for (const auto& c : cases) {
        // The machine is put in front of every case, because without it each would be refused for
        // that reason and the names would never be tested.
        std::vector<std::string> args{"--machine", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_NO_THROW(parse(c.command, args)) << testing::PrintToString(c.args);
    }
    EXPECT_EQ(parse(Command::Receive, {"--machine", "1", "--into", "/tmp"}).into, "/tmp");
}

TEST(CommandOptions, AtMostOneBatchOfNames) {
    std::vector<std::string> args{"--machine", "1"};
    // F0 to F100 are all valid short names, so only their number, 101, can be the reason for the
    // refusal. Taking the last one away leaves 100, the largest batch accepted.
    for (int i = 0; i < 101; ++i) {
        args.push_back("F" + std::to_string(i));
    }
    EXPECT_THROW(parse(Command::Send, args), OptionError);
    args.pop_back();
    EXPECT_EQ(parse(Command::Send, args).names.size(), 100U);
}

}  // namespace
