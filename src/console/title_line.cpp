/*
 * Draws the top rows that screens share, through the console's cursor. The title line ends with a
 * line end, so startScreen places the cursor anew before the heading.
 */
#include "console/title_line.h"

#include "version.h"

namespace console {

namespace {

constexpr std::string_view kTitle = "        TAVREN FILE TRANSFER SYSTEM         ";

}  // namespace

void writeTitleLine(Console& console) {
    console.place(1, 16);
    console.write(kTitle);
    console.write(std::string(10, ' '));
    console.write(kTavrenVersion, true);
}

void startScreen(Console& console, std::string_view heading) {
    console.clear();
    writeTitleLine(console);
    console.place(4, 1);
    console.write(heading, true);
}

}  // namespace console
