/*
 * Pads a file name to the fixed 12-character listing form; listEntryOf() also checks it and turns
 * a FileError into an empty result.
 */
#include "transfer/list_items.h"

#include "files/dos_name.h"
#include "files/error.h"

namespace transfer {

namespace {

constexpr std::size_t kNamePart = 8;
constexpr std::size_t kDotAndExtension = 4;

std::string fitted(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

}  // namespace

std::string listingFormOfItem(std::string_view item) {
    std::string_view drive;
    if (item.size() >= 2 && item[1] == ':') {
        drive = item.substr(0, 2);
        item.remove_prefix(2);
    }
    const auto dot = item.find('.');
    if (dot == std::string_view::npos) {
        return std::string(drive) + fitted(item, kNamePart) + ".   ";
    }
    if (dot > kNamePart) {
        throw files::FileError{files::kArgumentOutOfRange};
    }
    // "B:a.text" becomes "B:a       .tex": the dot is the first of the last four characters, and a
    // longer extension is cut.
    return std::string(drive) + fitted(item.substr(0, dot), kNamePart) +
           fitted(item.substr(dot), kDotAndExtension);
}

std::optional<std::string> listEntryOf(std::string_view item) {
    try {
        std::string entry = listingFormOfItem(item);
        // Called only for its check: a bad name throws.
        files::parseName(entry);
        return entry;
    } catch (const files::FileError&) {
        return std::nullopt;
    }
}

}  // namespace transfer
