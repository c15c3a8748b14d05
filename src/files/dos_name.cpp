/*
 * Checks and splits file names, and converts between typed names, host names and the padded
 * upper-case forms of a directory entry. Typed text goes through nameFault first; only a name it
 * accepts is split and cut to 8 and 3 characters. Host names go through hostEntryName, which
 * refuses what does not fit instead of cutting it. Both paths rest on isNameCharacter, so one rule
 * decides the characters. DosName keeps the case of its letters; entry and listingForm raise them.
 */
#include "files/dos_name.h"

#include <string_view>
#include <utility>

#include "files/error.h"

namespace files {

namespace {

// The dot is among them although it separates the parts: partsOf splits at the first one, so in
// A.B.C the second lands in the extension and is refused.
constexpr std::string_view kForbidden = " \"*+,./:;<=>?[\\]|";

[[noreturn]] void badName() {
    throw FileError{kBadFileName};
}

// Blanks at the front or inside a part stay, and partFault then refuses them.
std::string_view dropTrailingBlanks(std::string_view part) {
    while (!part.empty() && part.back() == ' ') {
        part.remove_suffix(1);
    }
    return part;
}

// Every character of a part is checked, even those that are cut off, so that nothing a
// name holds can reach the host.
std::optional<std::string> partFault(std::string_view part) {
    for (char c : part) {
        if (!isNameCharacter(c)) {
            return "'" + escapedBytes(std::string_view(&c, 1)) +
                   "' is a character no DOS name holds";
        }
    }
    return std::nullopt;
}

// The name and extension parts of a name without its drive prefix, blanks that pad them off.
std::pair<std::string_view, std::string_view> partsOf(std::string_view text) {
    const auto dot = text.find('.');
    return {dropTrailingBlanks(text.substr(0, dot)),
            dot == std::string_view::npos ? std::string_view{}
                                          : dropTrailingBlanks(text.substr(dot + 1))};
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

}  // namespace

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

std::string DosName::entry() const {
    return upper(padded(name, kNameLength) + padded(extension, kExtensionLength));
}

// The length is fixed at 8 + 1 + 3 characters: a.c gives A, seven blanks, .C and two blanks.
std::string DosName::listingForm() const {
    const std::string e = entry();
    return e.substr(0, kNameLength) + (extension.empty() ? " " : ".") + e.substr(kNameLength);
}

char takeDrive(std::string_view& text) {
    if (text.size() < 2 || text[1] != ':') {
        return 0;
    }
    const char letter = upper(text.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z') {
        badName();
    }
    // The text moves past the prefix only once the letter is accepted, so a throw leaves the
    // caller's view as it was.
    text.remove_prefix(2);
    return letter;
}

std::optional<std::string> nameFault(std::string_view text) {
    if (text.size() >= 2 && text[1] == ':') {
        const char letter = upper(text.substr(0, 1))[0];
        if (letter < 'A' || letter > 'Z') {
            return std::string("the drive prefix is no letter");
        }
        // Only this function's own view is shortened; parseName still has the prefix for takeDrive
        // to read.
        text.remove_prefix(2);
    }
    const auto [name, extension] = partsOf(text);
    if (auto fault = partFault(name)) {
        return fault;
    }
    if (auto fault = partFault(extension)) {
        return fault;
    }
    if (name.empty()) {
        return std::string("it has no name part");
    }
    return std::nullopt;
}

std::string escapedBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // Unsigned, because a negative char shifted right would index before the start of kHex;
        // byte E9h has to give the digits E and 9.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F && c != '"') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

DosName parseName(std::string_view text) {
    // Checked before anything is cut: LONGFILENAME.TEXT becomes LONGFILE and TEX, but a forbidden
    // character past the eighth place still fails.
    if (nameFault(text)) {
        badName();
    }
    DosName result;
    result.drive = takeDrive(text);
    const auto [name, extension] = partsOf(text);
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
    // The length test alone would let a.b.c through with the extension b.c; plain refuses its dot.
    // A host name ending in a dot is refused too, since hostName would give it back without the
    // dot, which names another file.
    if (name.empty() || name.size() > kNameLength || extension.size() > kExtensionLength ||
        !plain(name) || !plain(extension) || (dot != std::string_view::npos && extension.empty())) {
        return std::nullopt;
    }
    return DosName{0, std::string(name), std::string(extension)};
}

}  // namespace files
