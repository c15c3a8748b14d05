/*
 * Shows the files of drive A or B, screen after screen, until Enter is pressed at the drive
 * prompt. Each round takes one key, lists that drive through the DOS file layer and waits for a
 * key before starting the screen afresh. A listing that fails becomes a message, so the loop goes
 * on.
 */
#include "directory/directory_display.h"

#include <optional>
#include <string>

#include "console/key.h"
#include "console/title_line.h"
#include "files/error.h"

namespace directory {

namespace {

// The drive letter as typed, or nothing for Enter; every other key is ignored.
std::optional<char> readDrive(console::Console& con) {
    for (;;) {
        const console::Key key = con.waitKey();
        // Tested before the code, so an extended key whose code equals a listed letter or Enter is
        // not taken for it.
        if (key.extended()) {
            continue;
        }
        switch (key.code) {
            case console::kEnter:
                return std::nullopt;
            case 'A':
            case 'a':
            case 'B':
            case 'b':
                return static_cast<char>(key.code);
            default:
                break;
        }
    }
}

void listDrive(console::Console& con, files::Dos& dos, char drive) {
    try {
        dos.listMatching(std::string(1, drive) + ":*.*", con);
    } catch (const files::FileError& error) {
        // A directory whose host files all fail the 8 + 3 rule also counts as holding no files.
        con.write(error.code == files::kFileNotFound ? "Contains no files"
                                                     : "No disk or disk not readable",
                  true);
    }
}

}  // namespace

void directoryDisplay(console::Console& con, files::Dos& dos) {
    for (;;) {
        console::startScreen(con, "IBM Personal Computer Directory Display");
        con.endLine();
        con.write("Enter Drive Letter(A - B): ");
        const auto drive = readDrive(con);
        if (!drive) {
            return;
        }
        con.write(std::string(1, *drive));
        con.place(8, 1);
        listDrive(con, dos, *drive);
        con.endLine();
        con.endLine();
        con.write("Press any key to continue ...");
        con.waitKey();
    }
}

}  // namespace directory
