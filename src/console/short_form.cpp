#include "console/short_form.h"

#include <string>

namespace console {

int shortFormLeftOut(const Screen& screen) {
    const bool bottomInUse =
        screen.row() == kRows || screen.rowText(kRows).find_first_not_of(' ') != std::string::npos;
    return bottomInUse ? 1 : kRows;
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
