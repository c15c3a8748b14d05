#include "console/title_line.h"

namespace console {

namespace {

constexpr std::string_view kTitle = "        TAVREN FILE TRANSFER SYSTEM         ";
constexpr std::string_view kVersion = "VB1.1";

}  // namespace

void writeTitleLine(Console& console) {
    console.place(1, 16);
    console.write(kTitle);
    console.write(std::string(10, ' '));
    console.write(kVersion, true);
}

void startScreen(Console& console, std::string_view heading) {
    console.clear();
    writeTitleLine(console);
    console.place(4, 1);
    console.write(heading, true);
}

}  // namespace console
