/*
 * Tests how a command's file names are checked, sorted and made ready for the line. A name is held
 * against the DOS 8 + 3 form, and the drives given help decide whether it means a DOS file or a
 * host path. A fault comes back as text, while a batch file whose base name has no DOS form throws
 * OptionError.
 */
#include "app/command_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(CommandNames, DosNameFaultsInWords) {
    struct Case {
        std::string name;
        bool wildcards;
        std::optional<std::string> fault;
    };
    // The wildcards flag alone decides whether *.* passes, and 12345678.123 fills both parts to
    // their limit.
    const std::vector<Case> cases{
        {"DATA.TXT", false, std::nullopt},
        {"b:readme", false, std::nullopt},
        {"12345678.123", false, std::nullopt},
        {"*.*", true, std::nullopt},
        {"*.*", false, "'*' is a character no DOS name holds"},
        {"123456789.TXT", false, "the name part has more than 8 characters"},
        {"A.TEXT", false, "the extension has more than 3 characters"},
        {"A.B.C", false, "it has more than one dot"},
        {".TXT", false, "it has no name part"},
        {"A:", false, "it has no name part"},
        {"MY FILE", false, "' ' is a character no DOS name holds"},
        {"1:A.TXT", false, "the drive prefix is no letter"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::dosNameFault(c.name, c.wildcards), c.fault) << c.name;
    }
}

TEST(CommandNames, DosNamesAndHostPaths) {
    app::HostOptions plain;
    app::HostOptions driveA;
    driveA.drives['A'] = "/tmp";
    struct Case {
        std::string name;
        bool dosPlain;
        bool dosWithDriveA;
    };
    // A drive prefix makes a DOS name even when no drive is given, a bare name needs drive A for
    // that, and a slash always means a host path.
    for (const Case& c : {Case{"B:DATA.TXT", true, true}, Case{"DATA.TXT", false, true},
                          Case{"dir/DATA.TXT", false, false}, Case{"/tmp/x", false, false}}) {
        EXPECT_EQ(app::namesDosFile(c.name, plain), c.dosPlain) << c.name;
        EXPECT_EQ(app::namesDosFile(c.name, driveA), c.dosWithDriveA) << c.name;
    }
    EXPECT_EQ(app::hostPath("notes.txt"), "./notes.txt");
    EXPECT_EQ(app::hostPath("/tmp/notes.txt"), "/tmp/notes.txt");
    EXPECT_EQ(app::driveOf("c:X"), 'C');
    EXPECT_EQ(app::driveOf("X"), '\0');
}

TEST(CommandNames, ABatchFileGoesUnderItsBaseNameInCapitals) {
    // Both results are 12 characters long: the name is padded to 8, and without an extension 4
    // spaces stand for the dot and extension.
    EXPECT_EQ(app::lineNameOf("/home/me/files/hello.txt"), "HELLO   .TXT");
    EXPECT_EQ(app::lineNameOf("Readme"), "README      ");
    EXPECT_THROW(app::lineNameOf("/tmp/a:b"), app::OptionError);
    EXPECT_THROW(app::lineNameOf("/tmp/"), app::OptionError);
}

}  // namespace
