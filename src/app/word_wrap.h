#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// Words wrapped to `width` columns, the first line taken to begin at column `indent` (its
// indent is the caller's) and every line after it indented by `indent` (pure).
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width);

// The widest line of a message: one column short of the terminal's 80.
inline constexpr std::size_t kMessageWidth = 79;

// A paragraph of a report: its text wrapped within the message width, every line indented by
// `indent`, ending in a line end.
std::string paragraph(std::string_view text, std::size_t indent = 0);

}  // namespace app
