#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace files {

inline constexpr int kNameLength = 8;
inline constexpr int kExtensionLength = 3;

// A file name taken apart: drive letter (upper case, 0 when none was given), name and
// extension, letters in the case they were given.
struct DosName {
    char drive = 0;
    std::string name;
    std::string extension;

    // The host file name a new file gets: NAME or NAME.EXT.
    std::string hostName() const;
    // The 11 characters of a directory entry: name and extension padded with blanks, upper case.
    std::string entry() const;
    // The 12-character listing form: the entry with "." (or a blank before a blank extension).
    std::string listingForm() const;
};

// Takes a leading drive prefix ("a:" gives 'A') off the text; 0 when there is none. Throws
// FileError 64 when the character before ":" is not a letter.
char takeDrive(std::string_view& text);

// True for a character DOS allows in a name or extension.
bool isNameCharacter(char c);

// Why `text` is no name that parseName takes, in words ("'/' is a character no DOS name
// holds", the character shown as escapedBytes shows it); nothing when it is one. It is
// parseName's own rule.
std::optional<std::string> nameFault(std::string_view text);

// Bytes as they may be shown on any terminal: printable ASCII as it is, a backslash doubled,
// a double quote and every other byte as \xHH.
std::string escapedBytes(std::string_view bytes);

// Reads a typed or listing-form name (DATA.TXT, A:DATA.TXT, "DATA    .TXT", "README      ").
// The blanks that pad each part carry no meaning; a name part beyond 8 or an extension beyond
// 3 characters is cut. Throws FileError 64 for an empty name, a bad drive prefix or any
// character DOS does not allow.
DosName parseName(std::string_view text);

// The DOS name a host directory entry stands for, or nothing when the host name is not a
// plain 8 + 3 name (such files are neither listed nor matched).
std::optional<DosName> hostEntryName(std::string_view hostName);

// Upper case of the ASCII letters; names hold no other letters.
std::string upper(std::string_view text);

}  // namespace files
