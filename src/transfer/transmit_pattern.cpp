#include "transfer/transmit_pattern.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "console/console.h"
#include "console/terminal.h"

namespace transfer {

namespace {

constexpr int kCellsPerRow = 6;
constexpr int kCellWidth = 13;

// The listing is first made on a screen nobody sees, then at most kSelectionSize names of it
// are copied to the real one. 100 names take 17 rows, so from row 5 they end by row 21 and the
// empty row and the question below stay on the screen. A listing of more than 144 names
// scrolls that screen too; the names still on it are the ones offered.
class OffScreen : public console::Terminal {
  public:
    void show(const console::Screen&) override {}
    std::optional<console::Key> pollKey() override { return std::nullopt; }
};

std::string cellText(const console::Console& con, int index) {
    const int row = 1 + index / kCellsPerRow;
    const int col = 1 + (index % kCellsPerRow) * kCellWidth;
    std::string text;
    for (int i = 0; i < kCellWidth; ++i) {
        text += con.cell(row, col + i);
    }
    return text;
}

bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

void listPattern(protocol::Station& station, std::string_view pattern) {
    OffScreen offScreen;
    console::Console scratch{offScreen, station.console.clock(), std::chrono::microseconds{0}};
    station.dos.listMatching(pattern, scratch);

    auto& con = station.console;
    for (int index = 0; index < static_cast<int>(kSelectionSize); ++index) {
        const std::string text = cellText(scratch, index);
        if (blank(text)) {
            break;
        }
        const bool lastOfRow = index % kCellsPerRow == kCellsPerRow - 1;
        con.write(lastOfRow ? text.substr(0, kCellWidth - 1) : text, lastOfRow);
    }
    if (con.screen().col() != 1) {
        con.endLine();
    }
}

}  // namespace transfer
