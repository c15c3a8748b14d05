#include "console/short_form.h"

#include <string>

namespace console {

int shortFormLeftOut(const Screen& screen) {
    for (int r = kRows; r >= 1; --r) {
        if (r != screen.row() && screen.rowText(r).find_first_not_of(' ') == std::string::npos) {
            return r;
        }
    }
    return 1;
}

std::vector<int> rowsShown(const Screen& screen, int terminalRows) {
    const int leftOut = terminalRows >= kRows ? 0 : shortFormLeftOut(screen);
    std::vector<int> rows;
    for (int r = 1; r <= kRows; ++r) {
        if (r != leftOut) {
            rows.push_back(r);
        }
    }
    return rows;
}

}  // namespace console
