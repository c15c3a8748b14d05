/*
 * Converts between typed names, host file names and the fixed-width forms used for matching and
 * listing. Typed text is cut to 8 + 3 once its characters are checked, while a host name that does
 * not fit exactly is passed over, not cut. Both paths share one character rule, and both keep the
 * case as given; only the fixed-width forms are in upper case.
 */
#include "files/dos_name.h"

#include <string_view>

#include "files/error.h"

namespace files {

namespace {

constexpr std::string_view kForbidden = " \"*+,./:;<=>?[\\]|";

[[noreturn]] void badName() {
    throw FileError{kBadFileName};
}

std::string_view dropTrailingBlanks(std::string_view part) {
    while (!part.empty() && part.back() == ' ') {
        part.remove_suffix(1);
    }
    return part;
}

// Every character of a part is checked, even those that are cut off, so that nothing a
// name holds can reach the host.
void checkPart(std::string_view part) {
    for (char c : part) {
        if (!isNameCharacter(c)) {
            badName();
        }
    }
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

}  // namespace

// Refuses control characters, the blank and every byte from 7Fh up. With "/" forbidden too, no
// accepted name can lead out of its directory.
bool isNameCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
        return false;
    }
    return kForbidden.find(c) == std::string_view::npos;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string DosName::hostName() const {
    return extension.empty() ? name : name + "." + extension;
}

// The key for comparing names without regard to case: always 11 characters, so a.txt gives "A",
// seven blanks and "TXT".
std::string DosName::entry() const {
    return upper(padded(name, kNameLength) + padded(extension, kExtensionLength));
}

// Always 12 characters: without an extension a blank stands where the dot would be, so the columns
// line up and the forms sort by name.
std::string DosName::listingForm() const {
    const std::string e = entry();
    return e.substr(0, kNameLength) + (extension.empty() ? " " : ".") + e.substr(kNameLength);
}

// Moves `text` past the prefix it takes; 0 means there was none, and the caller chooses the drive.
char takeDrive(std::string_view& text) {
    if (text.size() < 2 || text[1] != ':') {
        return 0;
    }
    const char letter = upper(text.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z') {
        badName();
    }
    text.remove_prefix(2);
    return letter;
}

// "b:longfilename.text" gives drive B, name "longfile" and extension "tex". The first dot splits
// the name; a second one lands in the extension and is refused there. Trailing blanks go before
// the check, which would refuse them.
DosName parseName(std::string_view text) {
    DosName result;
    result.drive = takeDrive(text);
    const auto dot = text.find('.');
    const std::string_view name = dropTrailingBlanks(text.substr(0, dot));
    const std::string_view extension = dot == std::string_view::npos
                                           ? std::string_view{}
                                           : dropTrailingBlanks(text.substr(dot + 1));
    checkPart(name);
    checkPart(extension);
    if (name.empty()) {
        badName();
    }
    result.name = std::string(name.substr(0, kNameLength));
    result.extension = std::string(extension.substr(0, kExtensionLength));
    return result;
}

std::optional<DosName> hostEntryName(std::string_view hostName) {
    const auto dot = hostName.find('.');
    const std::string_view name = hostName.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : hostName.substr(dot + 1);
    const auto plain = [](std::string_view part) {
        for (char c : part) {
            if (!isNameCharacter(c)) {
                return false;
            }
        }
        return true;
    };
    // A host name ending in its only dot is refused, since hostName() would give it back without
    // the dot and so name another file.
    if (name.empty() || name.size() > kNameLength || extension.size() > kExtensionLength ||
        !plain(name) || !plain(extension) || (dot != std::string_view::npos && extension.empty())) {
        return std::nullopt;
    }
    return DosName{0, std::string(name), std::string(extension)};
}

}  // namespace files
