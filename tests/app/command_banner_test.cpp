/*
 * Checks the sentence that announces a send or receive: the line, the speed, the partner, what is
 * awaited and when it gives up. Each case runs its arguments through the real option parser first,
 * so machine, time-out and names reach the banner as a command line gives them. The address and
 * the speed are handed in beside them and appear in the text as given.
 */
#include "app/command_banner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_options.h"

namespace {

using app::Command;

app::CommandOptions parse(Command command, std::vector<std::string> args) {
    args.insert(args.begin(), command == Command::Send ? "send" : "receive");
    std::vector<char*> argv;
    // The pointers are taken only after the insert, which may move the strings; they stay good
    // until args goes at the return.
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    return app::parseCommandOptions(command, static_cast<int>(argv.size()), argv.data());
}

TEST(CommandBanner, NamesTheLineTheSpeedThePartnerAndWhatItWaitsFor) {
    struct Case {
        Command command;
        std::vector<std::string> args;
        std::string address;
        // Without a value the banner names no figure and says that the terminal program set the
        // speed, as in the last case.
        std::optional<int> bps;
        std::string says;
    };
    const std::vector<Case> cases{
        {Command::Send,
         {"--machine", "ibm", "A.TXT"},
         "/dev/ttyS0",
         9600,
         "send over /dev/ttyS0 (no --com1 given) at 9600 bit/s to the IBM PC (machine 3): "
         "waiting for the partner to ask for the first block; gives up after 120 s with nothing "
         "moving"},
        {Command::Send,
         {"--com1", "tcp:host:4000", "--machine", "1", "--timeout", "0", "A.TXT", "B.TXT"},
         "tcp:host:4000",
         2400,
         "send over tcp:host:4000 at 2400 bit/s to the KAL TAMBREL (machine 1): waiting for the "
         "partner to ask for the first name of a batch; waits for ever (--timeout 0)"},
        {Command::Receive,
         {"--com1", "/dev/ttyUSB0", "--machine", "apple", "--timeout", "30", "COPY.BIN"},
         "/dev/ttyUSB0",
         300,
         "receive over /dev/ttyUSB0 at 300 bit/s from the APPLE ][/][e (machine 4): asking the "
         "partner for the first block; gives up after 30 s with nothing moving"},
        {Command::Receive,
         {"--com1", "-", "--machine", "3"},
         "standard input and output",
         std::nullopt,
         "receive over standard input and output at the speed the terminal program set from "
         "the IBM PC (machine 3): asking the partner for the first name of a batch; gives up "
         "after 120 s with nothing moving"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::commandBanner(parse(c.command, c.args), c.address, c.bps), c.says);
    }
}

}  // namespace
