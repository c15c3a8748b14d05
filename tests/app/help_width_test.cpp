/*
 * Checks the help texts for layout and for a few promises: no line over 80 columns, no trailing
 * blank, and the default timeout and the line banner stated for both commands.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/check_line_options.h"
#include "app/command_options.h"
#include "app/exit_status.h"
#include "app/host_options.h"
#include "app/trace_view_command.h"

namespace {

// Every line of `text` within 80 columns, and the text not empty.
void expectWithinEighty(const std::string& what, const std::string& text) {
    // ASSERT leaves only this function, so an empty text is reported and the caller still goes on
    // to the next one.
    ASSERT_FALSE(text.empty()) << what;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        EXPECT_LE(line.size(), 80U) << what << ", line " << number << ": " << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << what << ", line " << number;
    }
}

TEST(HelpWidth, EveryHelpTextFitsEightyColumns) {
    expectWithinEighty("tavren --help", app::usageText());
    expectWithinEighty("tavren send --help", app::commandUsage(app::Command::Send));
    expectWithinEighty("tavren receive --help", app::commandUsage(app::Command::Receive));
    expectWithinEighty("tavren check-line --help", app::checkLineUsage());
    expectWithinEighty("tavren trace-view --help", app::traceViewUsage());
    expectWithinEighty("menus' exit statuses", app::exitStatusHelp(app::FrontEnd::Menus));
}

TEST(HelpWidth, TheCommandsHelpSaysTheDefaultTimeoutAndTheBanner) {
    for (const auto command : {app::Command::Send, app::Command::Receive}) {
        std::string help = app::commandUsage(command);
        // Read as running text, across the breaks.
        for (auto at = help.find("\n "); at != std::string::npos; at = help.find("\n ")) {
            // Each replacement takes out one character, so the loop ends. A newline and six blanks
            // become six blanks, which the next loop brings down to one; it has to come second,
            // because this one makes such runs.
            help.replace(at, 2, " ");
        }
        for (auto at = help.find("  "); at != std::string::npos; at = help.find("  ")) {
            help.replace(at, 2, " ");
        }
        EXPECT_NE(help.find("default 120, 0 waits for ever"), std::string::npos) << help;
        EXPECT_NE(help.find("one line on standard error names the line"), std::string::npos);
        EXPECT_NE(help.find("machine 4 only sends to this machine"), std::string::npos);
    }
}

}  // namespace
