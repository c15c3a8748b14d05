/*
 * Lays names out in rows, asking the console for its cursor column after each one.
 */
#include "files/listing.h"

namespace files {

namespace {

constexpr int kCellWidth = 13;

}  // namespace

void writeListing(console::Console& console, const std::vector<std::string>& listingForms) {
    for (const std::string& form : listingForms) {
        console.write(form);
        const int column = console.screen().col() - 1;
        // After the fifth name 64 + 13 = 77 is below 80, so a blank follows; after the sixth 77 +
        // 13 = 90 ends the row.
        if (column + kCellWidth < console::kCols) {
            console.write(" ");
        } else {
            console.endLine();
        }
    }
    if (console.screen().col() != 1) {
        console.endLine();
    }
}

}  // namespace files
