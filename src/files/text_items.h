#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace files {

inline constexpr char kEndOfText = 0x1A;

// The text of a text file: its bytes up to the first 1Ah; what follows is never read.
std::string_view textOf(std::string_view bytes);

// Reads a text one character at a time, from memory or from more bytes fetched as they are
// needed, so that a file is read only as far as its items go and never held whole. The text
// ends at its first 1Ah or where the bytes end.
class TextCursor {
  public:
    // Fills the span from where the last call stopped; gives how many bytes it put there, 0
    // at the end of the file. May throw.
    using Fetch = std::function<std::size_t(std::span<char>)>;

    static constexpr std::size_t kChunk = 64 * 1024;

    explicit TextCursor(std::string_view text) : view_(text) {}
    explicit TextCursor(Fetch fetch) : fetch_(std::move(fetch)) {}

    // The next character, or nothing at the end of the text.
    std::optional<char> peek() {
        if (pos_ == view_.size() && !refill()) {
            return std::nullopt;
        }
        const char c = view_[pos_];
        if (c == kEndOfText) {
            ended_ = true;
            return std::nullopt;
        }
        return c;
    }
    void advance() {
        // CR LF is one line end, CR alone or LF alone another.
        const char c = view_[pos_];
        if (c == '\r' || (c == '\n' && !afterCr_)) {
            ++lineEnds_;
        }
        if (c == '\n' && !afterCr_) {
            ++bareLineFeeds_;
        }
        afterCr_ = c == '\r';
        ++pos_;
        ++taken_;
    }
    // Characters taken since the start.
    std::size_t taken() const { return taken_; }
    // The line the next character stands on, from 1.
    std::size_t line() const { return lineEnds_ + 1; }
    // LFs taken that followed no CR: a text written with another system's line ends.
    std::size_t bareLineFeeds() const { return bareLineFeeds_; }

  private:
    bool refill();

    std::string_view view_;
    std::size_t pos_ = 0;
    std::size_t taken_ = 0;
    std::size_t lineEnds_ = 0;
    std::size_t bareLineFeeds_ = 0;
    bool afterCr_ = false;
    bool ended_ = false;
    Fetch fetch_;
    std::vector<char> buffer_;
};

template <typename T>
struct Item {
    T value;
    std::size_t next;  // where the next item starts
};

// One number item of a settings file: blanks skipped, the value runs to a blank, comma or CR;
// then blanks and one comma or CR (with its LF) are taken. The value is the number the
// characters begin with (blanks, tabs and LFs between its digits passed over), 0 when they do
// not begin with one. Nothing when the text ends before the value's first character.
std::optional<double> readNumberItem(TextCursor& text);

// One name item of a list file: a quoted item runs to the next quote, any other to a comma, a
// line end (CR LF, CR alone or LF alone, so that a list written on any system reads alike) or
// the end. Leading blanks and tabs and trailing blanks are dropped. Nothing when the text is
// used up. No name is longer than a drive,
// 8 + 3 and a dot: of a longer item the first kNameItemKept characters are kept, and a dot
// after them when one came later, which is all that decides how the item reads as a name.
inline constexpr std::size_t kNameItemKept = 255;
std::optional<std::string> readNameItem(TextCursor& text);

// True when nothing is left of the text.
inline bool textAtEnd(TextCursor& text) {
    return !text.peek();
}

// The same over a text in memory, from `pos`.
std::optional<Item<double>> readNumberItem(std::string_view text, std::size_t pos);
std::optional<Item<std::string>> readNameItem(std::string_view text, std::size_t pos);
bool textAtEnd(std::string_view text, std::size_t pos);

}  // namespace files
