/*
 * Reads a menu choice as a single digit key and draws the prompt for it.
 */
#include "console/menu_input.h"

namespace console {

int menuKey(Console& console, int count) {
    for (;;) {
        const int code = console.waitKey().code;
        // A count above 9 would let characters past '9' through.
        if (code >= '1' && code < '1' + count) {
            return code - '0';
        }
        console.bell();
    }
}

void menuPrompt(Console& console, int row) {
    console.place(row, 30);
    console.write(kMenuPrompt);
    console.bell();
}

}  // namespace console
