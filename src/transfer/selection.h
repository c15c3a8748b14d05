#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "files/dos.h"

namespace transfer {

inline constexpr std::size_t kSelectionSize = 100;

// The files of a batch in the order they are sent: names in listing form, each possibly led
// by a drive prefix. Never more than kSelectionSize entries.
using Selection = std::vector<std::string>;

// The names of a pattern listing, taken back from the listing cells of rows 5 to 22; the
// pattern's drive prefix, if any, goes in front of each.
Selection readBackSelection(const console::Console& console, std::string_view pattern);

// One item of a list file: the line it begins on, the item as written, and the entry it gives
// (its listing form), or none when it cannot be a DOS name.
struct ListItem {
    std::size_t line = 0;
    std::string item;
    std::optional<std::string> entry;

    bool operator==(const ListItem&) const = default;
};
using ListSelection = std::vector<ListItem>;

// The first 100 items of a list file. Throws FileError (62 for a file with no item at all); the
// caller's report closes the list file then.
ListSelection selectionFromListFile(files::Dos& dos, std::string_view listFile);

}  // namespace transfer
