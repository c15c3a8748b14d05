#include "directory/directory_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/key.h"
#include "console/short_form.h"
#include "support/station_fixture.h"

using ::testing::StartsWith;

namespace {

const console::Key kEnterKey{console::kEnter, 0};

// One station whose keys press through the directory display.
struct DirectoryStation {
    testing_support::StationFixture f;
    std::vector<std::string> rows;  // the screen when "Press any key" was first shown

    // A key for the "Press any key to continue ..." prompt, pressed once it is on the screen.
    void pressAfterListing() {
        // Returning false holds the key back until some row starts with the prompt; on true the
        // key is handed out, with the rows already saved.
        f.terminal.press(console::charKey('q'), [this] {
            for (int r = 1; r <= console::kRows; ++r) {
                if (f.row(r).rfind("Press any key to continue ...", 0) == 0) {
                    for (int s = 1; s <= console::kRows; ++s) {
                        rows.push_back(f.row(s));
                    }
                    return true;
                }
            }
            return false;
        });
    }

    std::string shown(int row) const { return rows.at(static_cast<std::size_t>(row - 1)); }
};

// Drive A holds a file, so a blank row 8 shows that nothing was listed.
TEST(DirectoryDisplay, EnterAtTheDrivePromptReturnsAtOnce) {
    testing_support::StationFixture f;
    f.driveA.write("ONE.TXT", "x");
    f.terminal.press(kEnterKey);
    directory::directoryDisplay(f.console, f.dos);

    EXPECT_THAT(f.row(4), StartsWith("IBM Personal Computer Directory Display "));
    EXPECT_THAT(f.row(6), StartsWith("Enter Drive Letter(A - B):  "));
    EXPECT_EQ(f.row(8), std::string(80, ' '));
}

TEST(DirectoryDisplay, ListingsAndMessages) {
    struct Case {
        const char* what;
        char key;
        int files;                              // written to drive B
        bool removeDriveB;                      // the drive's directory is gone
        std::vector<std::string> expectedRows;  // from row 8 on, each row's first characters
        int promptRow;
    };
    // Six names fit on a row, so the seventh starts row 9 and the prompt stands one row lower than
    // after a single row.
    const std::vector<Case> cases = {
        {"empty drive", 'a', 0, false, {"Contains no files"}, 11},
        {"seven files", 'B', 7, false, {"F1      .TXT F2      .TXT", "F7      .TXT "}, 12},
        {"no disk", 'b', 0, true, {"No disk or disk not readable"}, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DirectoryStation t;
        for (int i = 1; i <= c.files; ++i) {
            t.f.driveB.write("F" + std::to_string(i) + ".TXT", "x");
        }
        if (c.removeDriveB) {
            std::filesystem::remove_all(t.f.driveB.path());
        }
        // A letter past B, a digit, Escape and an extended key are neither taken as a drive nor
        // answered with a bell; the valid key after them is echoed as typed.
        for (const char ignored : {'c', '1'}) {
            t.f.terminal.press(ignored);
        }
        t.f.terminal.press(console::Key{console::kEscape, 0});
        t.f.terminal.press(console::extendedKey(0x3B));
        t.f.terminal.press(c.key);
        t.pressAfterListing();
        // Leaves the display at the second prompt, which would otherwise go on asking for a drive.
        t.f.terminal.press(kEnterKey);
        directory::directoryDisplay(t.f.console, t.f.dos);

        ASSERT_FALSE(t.rows.empty());
        EXPECT_THAT(t.shown(6),
                    StartsWith("Enter Drive Letter(A - B): " + std::string(1, c.key) + " "));
        for (std::size_t i = 0; i < c.expectedRows.size(); ++i) {
            const auto& expected = c.expectedRows[i];
            EXPECT_THAT(t.shown(8 + static_cast<int>(i)), StartsWith(expected));
        }
        EXPECT_THAT(t.shown(c.promptRow), StartsWith("Press any key to continue ... "));
        EXPECT_EQ(t.shown(c.promptRow - 1), std::string(80, ' '));
        EXPECT_EQ(t.f.console.screen().bells(), 0);
        // After the key the prompt is drawn afresh: nothing of the listing is left.
        EXPECT_EQ(t.f.row(8), std::string(80, ' '));
        EXPECT_TRUE(t.f.terminal.scriptDone());
    }
}

// In 24 rows, a listing whose prompt comes down to row 25 is shown without the blank row above
// the prompt, title and all; one longer than the screen scrolls it, title and all, up past
// row 25, and is shown without a blank row too, its prompt on the last row.
TEST(DirectoryDisplay, ListingsThatReachRowTwentyFiveAreShownInTwentyFourRowsWithTheirPrompt) {
    const struct {
        int files;
        bool scrolls;
        int leftOut;  // the blank row above the prompt that the 24-row form leaves out
    } cases[] = {{88, false, 24}, {120, true, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        DirectoryStation t;
        for (int i = 1; i <= c.files; ++i) {
            t.f.driveA.write("F" + std::to_string(i) + ".TXT", "x");
        }
        std::vector<int> shownRows;
        t.f.terminal.onShow = [&](const console::Screen& screen) {
            if (screen.rowText(console::kRows).rfind("Press any key", 0) == 0) {
                shownRows = console::rowsShown(screen, console::kShortRows);
            }
        };
        t.f.terminal.press('A');
        t.pressAfterListing();
        t.f.terminal.press(kEnterKey);
        directory::directoryDisplay(t.f.console, t.f.dos);

        ASSERT_FALSE(t.rows.empty());
        EXPECT_THAT(t.shown(25), StartsWith("Press any key to continue ... "));
        EXPECT_EQ(t.shown(1).find("TAVREN") == std::string::npos, c.scrolls);
        EXPECT_EQ(t.shown(c.leftOut), std::string(80, ' '));
        std::vector<int> expected;
        for (int r = 1; r <= console::kRows; ++r) {
            if (r != c.leftOut) {
                expected.push_back(r);
            }
        }
        EXPECT_EQ(shownRows, expected);
        // Cleared for the next drive prompt, the screen is shown without its row 25 again.
        EXPECT_EQ(console::rowsShown(t.f.console.screen(), console::kShortRows).back(), 24);
    }
}

}  // namespace
