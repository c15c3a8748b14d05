/*
 * Asks for a receive on a device path that cannot be opened and checks that the error speaks of a
 * default only when no path was given.
 */
#include "app/command_run.h"

#include <gtest/gtest.h>

#include <string>

#include "app/command_options.h"
#include "host/line/com1.h"

namespace {

// A line that will not open says whether it was chosen or taken by default.
TEST(CommandRun, ALineThatWillNotOpenSaysWhetherItWasTheDefault) {
    for (const bool given : {false, true}) {
        app::CommandOptions options;
        options.command = app::Command::Receive;
        options.machine = 3;
        options.names = {"*.*"};
        options.host.com1 = "/no/such/dir/ttyS0";
        options.host.com1Given = given;
        try {
            app::runCommand(options);
            ADD_FAILURE() << "the line opened";
        } catch (const host::Com1Error& error) {
            // The sentence must be found when com1Given is false and missing when it is true, so
            // one comparison serves both passes.
            EXPECT_EQ(error.message.find("(no --com1 given: /no/such/dir/ttyS0 is the default)") !=
                          std::string::npos,
                      !given)
                << error.message;
        }
    }
}

}  // namespace
