#include "console/title_line.h"

namespace console {

namespace {

constexpr std::string_view kTitle = "        TAVREN FILE TRANSFER SYSTEM         ";
// The screen's own version text, whatever the package's version.
constexpr std::string_view kTitleVersion = "VB1.1";

}  // namespace

void writeTitleLine(Console& console) {
    console.place(1, 16);
    console.write(kTitle);
    console.write(std::string(10, ' '));
    console.write(kTitleVersion, true);
}

void startScreen(Console& console, std::string_view heading) {
    console.clear();
    writeTitleLine(console);
    console.place(4, 1);
    console.write(heading, true);
}

}  // namespace console
