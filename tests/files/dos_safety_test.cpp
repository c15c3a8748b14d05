/*
 * Checks that malformed file names and patterns are refused with an error code before the disk is
 * asked for anything. Each operation in one table is run with each name in the other, and
 * listMatching is tried with a list of patterns. The disk counts its calls over the whole test, so
 * a single host call by any combination makes the final count differ from zero.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "files/dos.h"
#include "files/dos_fixture.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"

namespace files_test {
namespace {

// Names that must never reach the host: each fails with 64 before any host call.
const std::vector<std::string> kHostileNames = {"../PASSWD",
                                                "..",
                                                ".",
                                                "A:..\\X",
                                                "/ETC/PASSWD",
                                                "SUB/FILE",
                                                "A:SUB\\FILE",
                                                "X.TXT/..",
                                                "ABCDEFGH/../../../X",
                                                std::string("A\0B", 3),
                                                "A\x01",
                                                "A\tB",
                                                "A\nB",
                                                "A\x7f",
                                                "\xc3\xa9t\xc3\xa9",
                                                "A B",
                                                "A*",
                                                "A?.TXT",
                                                "*.*",
                                                "A:B:C",
                                                "1:X",
                                                "\"X\"",
                                                "X|Y",
                                                "X<Y",
                                                "X>Y",
                                                "X=Y",
                                                "X+Y",
                                                "X,Y",
                                                "X;Y",
                                                "[X]",
                                                "",
                                                "A:",
                                                "        .TXT"};

// Takes the name as a std::string because one of them has a 00h byte in the middle; as a plain C
// string it would end there and pass as the valid name A.
struct Operation {
    const char* what;
    std::function<void(files::Dos&, const std::string&)> run;
};

// The handles are dropped, since every call is expected to throw. An operation that takes a file
// name gets the same checks by being added here.
const std::vector<Operation> kOperations = {
    {"open for reading", [](files::Dos& d, const std::string& n) { d.openRead(n); }},
    {"open records", [](files::Dos& d, const std::string& n) { d.openRecords(n); }},
    {"delete", [](files::Dos& d, const std::string& n) { d.remove(n); }},
    {"open records anew", [](files::Dos& d, const std::string& n) { d.openNewRecords(n); }},
    {"open a replacement", [](files::Dos& d, const std::string& n) { d.openReplacement(n); }},
};

TEST_F(DosFixture, HostileNamesFailWith64WithoutAnyHostCall) {
    // Written straight into the directory, not through the disk, so it does not add to the count
    // checked at the end.
    a.write("SAFE.TXT", "x");
    for (const Operation& op : kOperations) {
        for (const std::string& name : kHostileNames) {
            // The operation and the name are printed on failure, with control characters escaped
            // so that they can be read.
            EXPECT_EQ(fileErrorCode([&] { op.run(dos, name); }), files::kBadFileName)
                << op.what << ": " << testing::PrintToString(name);
        }
    }
    EXPECT_EQ(disk.calls(), 0);
}

TEST_F(DosFixture, HostilePatternsFailWith64WithoutAnyHostCall) {
    testing_support::FakeClock clock;
    testing_support::ScriptedTerminal terminal;
    // Needed only because listMatching takes a console to write to; the terminal and clock are
    // declared before it because it is built from them.
    console::Console console{terminal, clock, std::chrono::microseconds{0}};
    // Wildcards are valid in a pattern, so each entry also holds something that is not: a path
    // separator, a digit as the drive, or a control character.
    for (const char* pattern : {"../*.*", "SUB/*", "A:\\*.*", "*.*/..", "1:*", "*\x01"}) {
        EXPECT_EQ(fileErrorCode([&] { dos.listMatching(pattern, console); }), files::kBadFileName)
            << pattern;
    }
    // A pattern must be checked in full before the directory is listed; listing first and refusing
    // later would be counted here.
    EXPECT_EQ(disk.calls(), 0);
}

}  // namespace
}  // namespace files_test
