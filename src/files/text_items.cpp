#include "files/text_items.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace files {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool is(TextCursor& text, char c) {
    const auto next = text.peek();
    return next && *next == c;
}

void skipBlanks(TextCursor& text) {
    while (is(text, ' ')) {
        text.advance();
    }
}

// Takes one comma, or one CR and the LF right after it.
void takeSeparator(TextCursor& text) {
    if (is(text, ',')) {
        text.advance();
        return;
    }
    if (is(text, kCr)) {
        text.advance();
        if (is(text, kLf)) {
            text.advance();
        }
    }
}

// The same, and an LF alone as well: a list file's line end.
void takeNameSeparator(TextCursor& text) {
    if (is(text, kLf)) {
        text.advance();
        return;
    }
    takeSeparator(text);
}

bool endsName(char c) {
    return c == ',' || c == kCr || c == kLf;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool passedOver(char c) {
    return c == ' ' || c == '\t' || c == kLf;
}

// The number a value begins with: an optional sign, digits, an optional point and fraction.
// Exponent and hexadecimal spellings are not numbers here; they end the number. Fed one
// character at a time; what comes after the number's end is only counted past.
class LeadingNumber {
  public:
    void feed(char c) {
        if (done_ || passedOver(c)) {
            return;
        }
        if (!started_ && (c == '+' || c == '-')) {
            started_ = true;
            negative_ = c == '-';
            return;
        }
        started_ = true;
        if (isDigit(c)) {
            hasDigit_ = true;
            keep(c);
        } else if (c == '.' && !point_) {
            point_ = true;
            keep(c);
        } else {
            done_ = true;
        }
    }

    double value() const {
        if (!hasDigit_) {
            return 0;
        }
        double magnitude = std::numeric_limits<double>::infinity();
        if (!tooLong_) {
            const auto [end, error] =
                std::from_chars(kept_.data(), kept_.data() + kept_.size(), magnitude);
            if (error == std::errc::result_out_of_range) {
                magnitude = std::numeric_limits<double>::infinity();
            }
        }
        return negative_ ? -magnitude : magnitude;
    }

  private:
    // More integer digits than any finite double has: the number is out of range. Fraction
    // digits that far out change nothing.
    static constexpr std::size_t kKept = 400;

    void keep(char c) {
        if (kept_.size() < kKept) {
            kept_.push_back(c);
        } else if (!point_) {
            tooLong_ = true;
        }
    }

    std::string kept_;
    bool started_ = false;
    bool negative_ = false;
    bool point_ = false;
    bool hasDigit_ = false;
    bool done_ = false;
    bool tooLong_ = false;
};

// A name item's characters as they come: the first kNameItemKept, then one dot if any follows.
class NameValue {
  public:
    void push(char c) {
        if (value_.size() < kNameItemKept) {
            value_.push_back(c);
        } else if (c == '.') {
            dotAfter_ = true;
        }
    }
    std::string take() {
        if (dotAfter_) {
            value_.push_back('.');
        }
        return std::move(value_);
    }

  private:
    std::string value_;
    bool dotAfter_ = false;
};

// Runs a reader over a text in memory from `pos`.
template <typename T, typename Reader>
std::optional<Item<T>> fromMemory(std::string_view text, std::size_t pos, Reader reader) {
    text = textOf(text);
    if (pos > text.size()) {
        return std::nullopt;
    }
    TextCursor cursor(text.substr(pos));
    std::optional<T> value = reader(cursor);
    if (!value) {
        return std::nullopt;
    }
    return Item<T>{std::move(*value), pos + cursor.taken()};
}

}  // namespace

bool TextCursor::refill() {
    if (!fetch_ || ended_) {
        return false;
    }
    buffer_.resize(kChunk);
    const std::size_t got = fetch_(buffer_);
    if (got == 0) {
        ended_ = true;
        return false;
    }
    view_ = std::string_view(buffer_.data(), got);
    pos_ = 0;
    return true;
}

std::string_view textOf(std::string_view bytes) {
    return bytes.substr(0, bytes.find(kEndOfText));
}

std::optional<double> readNumberItem(TextCursor& text) {
    skipBlanks(text);
    if (!text.peek()) {
        return std::nullopt;
    }
    LeadingNumber number;
    for (auto c = text.peek(); c && *c != ' ' && *c != ',' && *c != kCr; c = text.peek()) {
        number.feed(*c);
        text.advance();
    }
    skipBlanks(text);
    takeSeparator(text);
    return number.value();
}

std::optional<std::string> readNameItem(TextCursor& text) {
    skipBlanks(text);
    if (!text.peek()) {
        return std::nullopt;
    }
    NameValue value;
    if (is(text, '"')) {
        text.advance();
        for (auto c = text.peek(); c && *c != '"'; c = text.peek()) {
            value.push(*c);
            text.advance();
        }
        if (is(text, '"')) {
            text.advance();
        }
        skipBlanks(text);
        takeNameSeparator(text);
        return value.take();
    }
    // Leading blanks and tabs are dropped as they come; blanks are held back until something
    // follows them, so that the trailing ones are dropped.
    bool leading = true;
    std::size_t heldBlanks = 0;
    for (auto c = text.peek(); c && !endsName(*c); c = text.peek()) {
        text.advance();
        if (leading && (*c == ' ' || *c == '\t')) {
            continue;
        }
        leading = false;
        if (*c == ' ') {
            ++heldBlanks;
            continue;
        }
        for (; heldBlanks > 0; --heldBlanks) {
            value.push(' ');
        }
        value.push(*c);
    }
    takeNameSeparator(text);
    return value.take();
}

std::optional<Item<double>> readNumberItem(std::string_view text, std::size_t pos) {
    return fromMemory<double>(text, pos, [](TextCursor& cursor) { return readNumberItem(cursor); });
}

std::optional<Item<std::string>> readNameItem(std::string_view text, std::size_t pos) {
    return fromMemory<std::string>(text, pos,
                                   [](TextCursor& cursor) { return readNameItem(cursor); });
}

bool textAtEnd(std::string_view text, std::size_t pos) {
    return pos >= text.size() || text[pos] == kEndOfText;
}

}  // namespace files
