#pragma once

#include <string>
#include <string_view>

#include "files/dos_name.h"

namespace files {

// A listing pattern laid into the 11 places of a directory entry, "?" matching anything.
struct DosPattern {
    char drive = 0;     // upper case, 0 for the current drive
    std::string entry;  // 11 characters, upper case

    bool matches(const DosName& name) const;
};

// A "*" fills the rest of its field with "?" and what follows it in that part is ignored;
// characters beyond the field are ignored. Without "." the extension field is blank, so "*"
// alone matches only names without an extension. Throws FileError 64 for a bad drive prefix or
// a character DOS does not allow in a name ("?" and "*" aside).
DosPattern parsePattern(std::string_view text);

}  // namespace files
