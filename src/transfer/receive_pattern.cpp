/*
 * Splits a batch entry into its drive prefix and a 12-character mask, eight for the name, a dot
 * and three for the extension, by laying the typed parts over a mask of stars.
 */
#include "transfer/receive_pattern.h"

#include <algorithm>

namespace transfer {

namespace {

constexpr std::size_t kNameField = 8;
constexpr std::size_t kExtensionStart = 9;
constexpr std::size_t kExtensionField = 3;

bool hasStar(std::string_view text) {
    return text.find('*') != std::string_view::npos;
}

std::string fitted(std::string_view text, std::size_t width, char fill) {
    std::string out(text.substr(0, width));
    out.resize(width, fill);
    return out;
}

}  // namespace

std::optional<ReceivePattern> receivePatternOf(std::string_view entry) {
    ReceivePattern result;
    std::string_view text = entry;
    if (text.size() >= 2 && text[1] == ':') {
        result.drivePrefix = std::string(text.substr(0, 2));
        text.remove_prefix(2);
    }
    result.pattern = "********.***";

    const auto dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;
    }
    std::string name(text.substr(0, dot));
    std::string extension(text.substr(dot + 1));
    // Without a star the name is padded with blanks, so that no star of the starting mask is left
    // behind it; "RE*" is not padded and gives "RE******".
    if (!hasStar(name)) {
        name = fitted(name, kNameField, ' ');
    }
    const bool extensionStar = hasStar(extension);
    if (extensionStar) {
        extension = fitted(extension, kExtensionField, '*');
    } else if (extension.size() < kExtensionField) {
        extension = fitted(extension, kExtensionField, ' ');
    }
    // As many characters go out as come in, so the pattern stays 12 long and its dot stays at
    // index 8.
    result.pattern.replace(0, std::min(name.size(), kNameField), name, 0, kNameField);
    result.pattern.replace(kExtensionStart, std::min(extension.size(), kExtensionField), extension,
                           0, kExtensionField);
    return result;
}

}  // namespace transfer
