/*
 * Collects the files of a batch, up to kSelectionSize, either from the names a pattern listing has
 * left on the screen or from the items of a list file. The screen reader depends on the listing
 * still being there, so nothing may overwrite it first.
 */
#include "transfer/selection.h"

#include <algorithm>
#include <utility>

#include "transfer/list_items.h"

namespace transfer {

namespace {

constexpr int kFirstListingRow = 5;
constexpr int kLastListingRow = 22;
constexpr int kCellsPerRow = 6;
constexpr int kCellWidth = 13;
constexpr std::size_t kListingForm = 12;

std::string_view drivePrefix(std::string_view pattern) {
    return pattern.size() >= 2 && pattern[1] == ':' ? pattern.substr(0, 2) : std::string_view{};
}

}  // namespace

Selection readBackSelection(const console::Console& console, std::string_view pattern) {
    const std::string prefix(drivePrefix(pattern));
    Selection selection;
    for (int row = kFirstListingRow; row <= kLastListingRow; ++row) {
        for (int cell = 0; cell < kCellsPerRow; ++cell) {
            if (selection.size() == kSelectionSize) {
                return selection;
            }
            // Cells start at columns 1, 14, 27 and so on; the 13th character of a cell is not part
            // of the name and is cut off below.
            const int col = 1 + cell * kCellWidth;
            std::string text;
            for (int i = 0; i < kCellWidth; ++i) {
                text += console.cell(row, col + i);
            }
            if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; })) {
                return selection;
            }
            selection.push_back(prefix + text.substr(0, kListingForm));
        }
    }
    return selection;
}

ListSelection selectionFromListFile(files::Dos& dos, std::string_view listFile) {
    const files::Handle file = dos.openRead(listFile);
    ListSelection selection;
    while (selection.size() < kSelectionSize) {
        ListItem item;
        item.line = dos.textLine(file);
        item.item = dos.readName(file);
        // An item that is no DOS name keeps its place with an empty entry, so the caller can
        // report it.
        item.entry = listEntryOf(item.item);
        selection.push_back(std::move(item));
        // Tested after the read, so a file without items reaches readName() and its error.
        if (dos.atEnd(file)) {
            break;
        }
    }
    dos.close(file);
    return selection;
}

}  // namespace transfer
