#include "console/title_line.h"

namespace console {

namespace {

constexpr std::string_view kTitle = "        TAVREN FILE TRANSFER SYSTEM         ";
constexpr std::string_view kVersion = "VB1.1";
constexpr std::string_view kMenuPrompt = "Enter Selection _";
constexpr int kMenuPromptColumn = 30;

}  // namespace

void writeTitleLine(Console& console) {
    console.place(1, 16);
    console.write(kTitle);
    console.write(std::string(10, ' '));
    console.write(kVersion, true);
}

void menuPrompt(Console& console, int row) {
    console.place(row, kMenuPromptColumn);
    console.write(kMenuPrompt);
    console.bell();
}

int menuKey(Console& console, int n) {
    for (;;) {
        const Key key = console.waitKey();
        if (key.code >= '1' && key.code < '1' + n) {
            return key.code - '0';
        }
        console.bell();
    }
}

}  // namespace console
