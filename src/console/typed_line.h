#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

inline constexpr std::size_t kTypedLineMax = 120;

// The entry a typed line holds: leading blanks and tabs dropped; a leading double quote takes
// up to the next one; otherwise up to the first comma, trailing blanks dropped. Nothing when
// anything but blanks is left over, so the line must be typed again.
std::optional<std::string> takeEntry(std::string_view line);

}  // namespace console
