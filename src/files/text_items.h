#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace files {

inline constexpr char kEndOfText = 0x1A;

// The text of a text file: its bytes up to the first 1Ah; what follows is never read.
std::string_view textOf(std::string_view bytes);

// True when nothing is left of the text from `pos` on.
bool textAtEnd(std::string_view text, std::size_t pos);

template <typename T>
struct Item {
    T value;
    std::size_t next;  // where the next item starts
};

// One number item of a settings file, read from `pos`: blanks skipped, the value runs to a
// blank, comma or CR; then blanks and one comma or CR (with its LF) are taken. The value is the
// number the characters begin with (blanks, tabs and LFs between its digits passed over), 0 when
// they do not begin with one. Nothing when the text ends before the value's first character.
std::optional<Item<double>> readNumberItem(std::string_view text, std::size_t pos);

// One name item of a list file, read from `pos`: a quoted item runs to the next quote, any
// other to a comma, a CR (CR LF is one line end) or the end; an LF alone is dropped. Leading
// blanks and tabs and trailing blanks are dropped. Nothing when the text is used up.
std::optional<Item<std::string>> readNameItem(std::string_view text, std::size_t pos);

}  // namespace files
