/*
 * Lays a typed pattern into the places of a directory entry and compares names with it place by
 * place. parsePattern takes the drive off, splits the rest at its first dot and sends each part
 * through the same field routine; matches then reads only the joined entry, so comparing drives is
 * left to its caller.
 */
#include "files/dos_pattern.h"

#include "files/error.h"

namespace files {

namespace {

[[noreturn]] void badPattern() {
    throw FileError{kBadFileName};
}

std::string field(std::string_view part, std::size_t width) {
    while (!part.empty() && part.back() == ' ') {
        part.remove_suffix(1);
    }
    // The whole part is checked before any cutting, so a bad character beyond the width or after a
    // "*" still throws.
    for (char c : part) {
        if (c != '?' && c != '*' && !isNameCharacter(c)) {
            badPattern();
        }
    }
    std::string out;
    for (char c : part) {
        if (out.size() == width) {
            break;
        }
        if (c == '*') {
            out.resize(width, '?');
            break;
        }
        out.push_back(c);
    }
    out.resize(width, ' ');
    return upper(out);
}

}  // namespace

bool DosPattern::matches(const DosName& name) const {
    const std::string candidate = name.entry();
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] != '?' && entry[i] != candidate[i]) {
            return false;
        }
    }
    return true;
}

DosPattern parsePattern(std::string_view text) {
    DosPattern result;
    result.drive = takeDrive(text);
    const auto dot = text.find('.');
    const std::string_view name = text.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    result.entry = field(name, kNameLength) + field(extension, kExtensionLength);
    return result;
}

}  // namespace files
