#include "files/text_items.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace files {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

std::size_t skipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    return pos;
}

// Takes one comma, or one CR and the LF right after it.
std::size_t takeSeparator(std::string_view text, std::size_t pos) {
    if (pos < text.size() && text[pos] == ',') {
        return pos + 1;
    }
    if (pos < text.size() && text[pos] == kCr) {
        ++pos;
        if (pos < text.size() && text[pos] == kLf) {
            ++pos;
        }
    }
    return pos;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool passedOver(char c) {
    return c == ' ' || c == '\t' || c == kLf;
}

// The number a value begins with: an optional sign, digits, an optional point and fraction.
// Exponent and hexadecimal spellings are not numbers here; they end the number.
double leadingNumber(std::string_view value) {
    std::string kept;
    for (char c : value) {
        if (!passedOver(c)) {
            kept.push_back(c);
        }
    }
    std::size_t i = 0;
    if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) {
        ++i;
    }
    const std::size_t digits = i;
    while (i < kept.size() && isDigit(kept[i])) {
        ++i;
    }
    if (i < kept.size() && kept[i] == '.') {
        ++i;
        while (i < kept.size() && isDigit(kept[i])) {
            ++i;
        }
    }
    const std::string_view number(kept.data() + digits, i - digits);
    if (number.find_first_of("0123456789") == std::string_view::npos) {
        return 0;
    }
    double magnitude = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (error == std::errc::result_out_of_range) {
        magnitude = std::numeric_limits<double>::infinity();
    }
    return digits == 1 && kept[0] == '-' ? -magnitude : magnitude;
}

}  // namespace

std::string_view textOf(std::string_view bytes) {
    return bytes.substr(0, bytes.find(kEndOfText));
}

bool textAtEnd(std::string_view text, std::size_t pos) {
    return pos >= text.size() || text[pos] == kEndOfText;
}

std::optional<Item<double>> readNumberItem(std::string_view text, std::size_t pos) {
    text = textOf(text);
    pos = skipBlanks(text, pos);
    if (pos >= text.size()) {
        return std::nullopt;
    }
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != ',' && text[pos] != kCr) {
        ++pos;
    }
    const double value = leadingNumber(text.substr(start, pos - start));
    return Item<double>{value, takeSeparator(text, skipBlanks(text, pos))};
}

std::optional<Item<std::string>> readNameItem(std::string_view text, std::size_t pos) {
    text = textOf(text);
    pos = skipBlanks(text, pos);
    if (pos >= text.size()) {
        return std::nullopt;
    }
    std::string value;
    if (text[pos] == '"') {
        const std::size_t close = text.find('"', pos + 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        value = text.substr(pos + 1, end - pos - 1);
        pos = end == text.size() ? end : end + 1;
        return Item<std::string>{value, takeSeparator(text, skipBlanks(text, pos))};
    }
    while (pos < text.size() && text[pos] != ',' && text[pos] != kCr) {
        if (text[pos] != kLf) {
            value.push_back(text[pos]);
        }
        ++pos;
    }
    const auto first = value.find_first_not_of(" \t");
    value.erase(0, first == std::string::npos ? value.size() : first);
    value.erase(value.find_last_not_of(' ') + 1);
    return Item<std::string>{value, takeSeparator(text, pos)};
}

}  // namespace files
