#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/host_options.h"

namespace app {

// Whether a name on the command line is a DOS name on a drive, as the menus take it (a name
// with a drive prefix, or any name without a "/" once --drive A was given), or a host path.
bool namesDosFile(std::string_view name, const HostOptions& host);

// A host path as the file layer takes it: one that holds a "/" ("./" put before a bare name).
std::string hostPath(std::string_view name);

// Why `name` (drive prefix allowed) is no 8 + 3 name as it stands, in words; nothing when it
// is one. With `wildcards`, "*" and "?" count as name characters.
std::optional<std::string> dosNameFault(std::string_view name, bool wildcards);

// The drive letter a name's prefix gives, upper case; 0 for none.
char driveOf(std::string_view name);

// The name a host file of a batch goes under on the line: its base name as an 8 + 3 name, upper
// case, in listing form. Throws OptionError naming the file and why it has no such name.
std::string lineNameOf(std::string_view path);

}  // namespace app
