/*
 * Applies the quote and comma rules to a finished line, without touching the console. An empty
 * optional asks for the line again, while an empty string is a valid entry.
 */
#include "console/typed_line.h"

namespace console {

namespace {

bool onlyBlanks(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> takeEntry(std::string_view line) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return std::string{};
    }
    line.remove_prefix(start);
    if (line.front() == '"') {
        line.remove_prefix(1);
        const auto close = line.find('"');
        if (close == std::string_view::npos) {
            return std::string(line);
        }
        // A comma inside the quotes is kept: "A,B" in quotes gives A,B, but anything except blanks
        // after the closing quote refuses the line.
        if (!onlyBlanks(line.substr(close + 1))) {
            return std::nullopt;
        }
        return std::string(line.substr(0, close));
    }
    const auto comma = line.find(',');
    if (comma != std::string_view::npos) {
        return std::nullopt;  // the comma and whatever follows it are left over
    }
    // The line starts with a non-blank here, so a last one is always found.
    const auto end = line.find_last_not_of(' ');
    return std::string(line.substr(0, end + 1));
}

}  // namespace console
