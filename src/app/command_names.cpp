/*
 * Decides whether a command-line name means a DOS file on a drive or a host path, and whether it
 * fits the 8 + 3 form. dosNameFault() is the one judge of that form: it returns the reason in
 * words, which lineNameOf() builds into its error before it parses the name.
 */
#include "app/command_names.h"

#include "files/dos.h"
#include "files/dos_name.h"

namespace app {

namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;

bool hasDrivePrefix(std::string_view name) {
    // Whatever stands before the colon counts as a prefix, so "1:X" is one too; dosNameFault()
    // then refuses it as no letter.
    return name.size() >= 2 && name[1] == ':';
}

std::optional<std::string> partFault(std::string_view part, bool wildcards) {
    for (const char c : part) {
        if (!files::isNameCharacter(c) && !(wildcards && (c == '*' || c == '?'))) {
            return "'" + std::string(1, c) + "' is a character no DOS name holds";
        }
    }
    return std::nullopt;
}

}  // namespace

bool namesDosFile(std::string_view name, const HostOptions& host) {
    // With drive A given, "X.TXT" is a DOS name and "./X.TXT" a host path; without it both are
    // host paths.
    return hasDrivePrefix(name) || (host.drives.contains('A') && !files::isHostPath(name));
}

std::string hostPath(std::string_view name) {
    return files::isHostPath(name) ? std::string(name) : "./" + std::string(name);
}

char driveOf(std::string_view name) {
    return hasDrivePrefix(name) ? files::upper(name.substr(0, 1))[0] : '\0';
}

std::optional<std::string> dosNameFault(std::string_view name, bool wildcards) {
    if (hasDrivePrefix(name)) {
        const char letter = driveOf(name);
        if (letter < 'A' || letter > 'Z') {
            return std::string("the drive prefix is no letter");
        }
        name.remove_prefix(2);
    }
    const auto dot = name.find('.');
    const std::string_view part = name.substr(0, dot);
    // Without the test, npos + 1 would wrap to 0 and the whole name would become its own
    // extension.
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (part.empty()) {
        return std::string("it has no name part");
    }
    // "A.B.C" splits into "A" and "B.C", whose three characters would pass the length check below.
    if (extension.find('.') != std::string_view::npos) {
        return std::string("it has more than one dot");
    }
    if (part.size() > kNameLength) {
        return "the name part has more than " + std::to_string(kNameLength) + " characters";
    }
    if (extension.size() > kExtensionLength) {
        return "the extension has more than " + std::to_string(kExtensionLength) + " characters";
    }
    if (auto fault = partFault(part, wildcards)) {
        return fault;
    }
    return partFault(extension, wildcards);
}

std::string lineNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The prefix is tested first because dosNameFault() would accept "B:X" as a name on a drive.
    const auto fault = hasDrivePrefix(base) ? std::optional<std::string>("it holds ':'")
                                            : dosNameFault(base, false);
    if (fault) {
        throw OptionError{"'" + std::string(path) +
                          "' has no DOS 8 + 3 name to go on the line: " + *fault};
    }
    return files::parseName(files::upper(base)).listingForm();
}

}  // namespace app
