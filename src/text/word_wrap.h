#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The width of a terminal as a new user has it, and of every help and message.
inline constexpr std::size_t kColumns = 80;

// A blank at which no line is broken ("8 + 3", "crc32 0a1b2c3d"); written as a blank.
inline constexpr char kNoBreak = '\x1f';

// `text` with every `phrase` in it held together by kNoBreak in place of its blanks.
std::string heldTogether(std::string text, std::string_view phrase);

// One line of text broken at its blanks into lines of at most `width` columns; the lines after
// the first start with `indent` blanks. The blanks between the words of a line are kept as they
// were (two blanks stay two), those at a break go. A word longer than a whole line (a long
// path) is broken after its last "/" that fits, or else at the edge.
std::string wrapped(std::string_view line, std::size_t width, std::size_t indent);

// Every line of `text` that is wider than `width` wrapped at its words, its later lines under
// its own text: an option's description after the blanks that follow the option (two or more,
// within the first half of the width), or else the line's first character.
std::string wrapLines(std::string_view text, std::size_t width = kColumns);

// A paragraph of a report: `text` wrapped within `width`, every line indented by `indent`,
// ending in a line end.
std::string paragraph(std::string_view text, std::size_t indent = 0, std::size_t width = kColumns);

// The column where a line's later lines go when it is wrapped by wrapLines.
std::size_t hangingIndent(std::string_view line, std::size_t width = kColumns);

}  // namespace text
