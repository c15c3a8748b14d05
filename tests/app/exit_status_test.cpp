/*
 * Holds the manual, the help texts and the shell completion to the exit status and option tables
 * in the app code, so that a change to a table fails here until they follow it. The manual and the
 * completion script are read at run time from the paths in TAVREN_MANUAL and TAVREN_COMPLETION.
 * The last two tests call the program's own entry points in this process and compare the status
 * they return.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/check_line_options.h"
#include "app/command_options.h"
#include "app/exit_status.h"
#include "app/host_options.h"
#include "app/host_session.h"
#include "app/program.h"
#include "app/trace_view_command.h"
#include "files/error.h"
#include "support/temp_dir.h"

namespace {

// Returns what stands between a heading's line and the next .SH. A missing heading or page gives
// an empty string, so a bad path shows up as a failed comparison. For the last section the second
// find() gives npos; npos - body is still more than what is left, and substr() stops at the end.
std::string manualSection(const std::string& heading) {
    std::ifstream page(TAVREN_MANUAL);
    std::stringstream text;
    text << page.rdbuf();
    const std::string all = text.str();
    const auto start = all.find(".SH " + heading + "\n");
    if (start == std::string::npos) {
        return {};
    }
    const auto body = all.find('\n', start) + 1;
    return all.substr(body, all.find(".SH ", body) - body);
}

TEST(ExitStatus, TheManualListsTheTable) {
    EXPECT_EQ(manualSection("EXIT STATUS"),
              "The menu program:\n" + app::exitStatusManual(app::FrontEnd::Menus) +
                  ".PP\n.B tavren send\nand\n.BR \"tavren receive\" :\n" +
                  app::exitStatusManual(app::FrontEnd::Commands) +
                  ".PP\n.BR \"tavren check\\-line\" :\n" +
                  app::exitStatusManual(app::FrontEnd::LineCheck) +
                  ".PP\n.BR \"tavren trace\\-view\" :\n" +
                  app::exitStatusManual(app::FrontEnd::TraceView));
}

TEST(ExitStatus, TheHelpTextsListTheTable) {
    const std::string menus = app::exitStatusHelp(app::FrontEnd::Menus);
    const std::string commands = app::exitStatusHelp(app::FrontEnd::Commands);
    const std::string check = app::exitStatusHelp(app::FrontEnd::LineCheck);
    const std::string traceView = app::exitStatusHelp(app::FrontEnd::TraceView);
    EXPECT_TRUE(app::usageText().ends_with(menus)) << app::usageText();
    EXPECT_TRUE(app::checkLineUsage().ends_with(check));
    EXPECT_TRUE(app::traceViewUsage().ends_with(traceView)) << app::traceViewUsage();
    EXPECT_NE(traceView.find("  6      a trace that cannot be read"), std::string::npos)
        << traceView;
    EXPECT_NE(check.find("  10     nothing came back at any speed"), std::string::npos) << check;
    for (const auto command : {app::Command::Send, app::Command::Receive}) {
        EXPECT_TRUE(app::commandUsage(command).ends_with(commands));
    }
    EXPECT_NE(menus.find("  7      the line cannot be opened\n"), std::string::npos) << menus;
    EXPECT_NE(commands.find("  7      the line cannot be opened, or it is lost for good"),
              std::string::npos)
        << commands;
    EXPECT_NE(menus.find("  128+N  ended by signal N\n"), std::string::npos) << menus;
    EXPECT_EQ(commands.find("128+N"), std::string::npos) << commands;
    // The tables keep to 79 columns, one less than help_width_test.cpp allows a whole help text.
    for (const auto& text : {menus, commands, check, traceView}) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 79U) << line;
        }
    }
}

// The manual's list of the commands' own options is the table's: each option's name and value
// word in the table's order, and a receive's option said to be one.
TEST(CommandOptionTable, TheManualListsTheTable) {
    const std::string commands = manualSection("COMMANDS");
    // Only the part before the first subsection counts; without any .SS, find() gives npos and the
    // whole section is taken.
    std::istringstream lines(commands.substr(0, commands.find(".SS ")));
    std::vector<std::string> listed;
    std::vector<std::string> saidForReceive;
    std::string previous;
    std::string option;
    for (std::string line; std::getline(lines, line);) {
        // option still holds the tag from the line before, so only the line directly below a tag
        // can mark it as a receive's. Clearing it here keeps later lines of the description from
        // counting.
        if (!option.empty()) {
            if (line.starts_with("(receive")) {
                saidForReceive.push_back(option);
            }
            option.clear();
        }
        if (previous == ".TP" &&
            (line.starts_with(".B \\-\\-") || line.starts_with(".BI \\-\\-"))) {
            option = line.substr(line.find("\\-\\-") + 4);
            for (std::size_t at; (at = option.find("\\-")) != std::string::npos;) {
                option.replace(at, 2, "-");
            }
            if (const std::size_t blank = option.find("\\  "); blank != std::string::npos) {
                option.replace(blank, 3, " ");
            }
            listed.push_back(option);
        }
        previous = line;
    }
    std::vector<std::string> table;
    std::vector<std::string> receiveOnly;
    for (const app::CommandOption& row : app::commandOptionTable()) {
        std::string spelled = row.name;
        if (!row.value.empty()) {
            spelled += " " + std::string(row.value);
        }
        table.push_back(spelled);
        if (row.receiveOnly) {
            receiveOnly.push_back(spelled);
        }
    }
    // Vectors and not sets: a wrong order or an option listed twice fails too.
    EXPECT_EQ(listed, table);
    EXPECT_EQ(saidForReceive, receiveOnly);
}

// The completion offers each command the table's options: a send those that are not only a
// receive's, a receive all of them.
TEST(CommandOptionTable, TheCompletionOffersTheTable) {
    std::ifstream script(TAVREN_COMPLETION);
    // Sets leave order and repeats out of the comparison, and several lines for one command add
    // up.
    std::map<std::string, std::set<std::string>> offered;
    for (std::string line; std::getline(script, line);) {
        for (const std::string command : {"send", "receive"}) {
            // The eight blanks are part of the match, so a script indented differently offers
            // nothing here.
            const std::string start = "        " + command + ") options+=\"";
            if (!line.starts_with(start)) {
                continue;
            }
            std::istringstream words(line.substr(start.size(), line.rfind('"') - start.size()));
            for (std::string word; words >> word;) {
                offered[command].insert(word);
            }
        }
    }
    std::set<std::string> send;
    std::set<std::string> receive;
    for (const app::CommandOption& row : app::commandOptionTable()) {
        const std::string option = "--" + std::string(row.name);
        receive.insert(option);
        if (!row.receiveOnly) {
            send.insert(option);
        }
    }
    EXPECT_EQ(offered["send"], send);
    EXPECT_EQ(offered["receive"], receive);
}

// Before anything else is set up, for both front ends alike.
TEST(ExitStatus, ALineThatCannotBeOpenedIsSevenForBothFrontEnds) {
    testing_support::TempDir dir;
    const std::string line = (dir / "no-such-line").string();
    const std::string file = (dir / "A.TXT").string();
    // The file to send exists, so a missing file cannot be what ends the send.
    std::ofstream(file) << "to send";
    std::vector<std::vector<std::string>> commandLines{
        {"tavren", "--com1", line},
        {"tavren", "send", "--com1", line, "--machine", "3", file},
        {"tavren", "receive", "--com1", line, "--machine", "3"},
    };
    for (auto& words : commandLines) {
        std::vector<char*> argv;
        // argv points into the strings of words, which must stay alive and unmoved until
        // runProgram() returns. The closing null is not counted in argc.
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(app::runProgram(static_cast<int>(words.size()), argv.data()),
                  app::kLineUnavailable)
            << words[1];
    }
}

// A file error that no guarded step caught is said in the words of the error table, with its
// code, and ends each front end with its status for one.
TEST(ExitStatus, AFileErrorThatEscapesIsSaidInTheTablesWords) {
    // Here 61 and 67 both end a command with kFileFailure, while 57 ends the menus with
    // kOtherFailure. 67 gets the general words, file error, and keeps its number.
    const struct {
        app::FrontEnd front;
        int code;
        const char* said;
        int status;
    } cases[] = {
        {app::FrontEnd::Commands, files::kDiskFull, "tavren: disk full (error 61)\n",
         app::kFileFailure},
        {app::FrontEnd::Menus, files::kDeviceIoError, "tavren: device I/O error (error 57)\n",
         app::kOtherFailure},
        {app::FrontEnd::Commands, 67, "tavren: file error (error 67)\n", app::kFileFailure},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        // The lambda only throws, so its return type is written out; left to deduction it would be
        // void and give no status.
        const int status =
            app::runGuarded(c.front, [&]() -> int { throw files::FileError{c.code}; });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
