#include "text/word_wrap.h"

#include <algorithm>

namespace text {

std::string heldTogether(std::string text, std::string_view phrase) {
    std::string held(phrase);
    std::replace(held.begin(), held.end(), ' ', kNoBreak);
    for (auto at = text.find(phrase); at != std::string::npos;
         at = text.find(phrase, at + held.size())) {
        text.replace(at, phrase.size(), held);
    }
    return text;
}

std::string wrapped(std::string_view line, std::size_t width, std::size_t indent) {
    std::string result;
    std::size_t column = 0;
    bool lineStarted = false;  // a word stands on the current output line
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t wordStart = line.find_first_not_of(' ', position);
        if (wordStart == std::string_view::npos) {
            break;
        }
        const std::size_t wordEnd = std::min(line.find(' ', wordStart), line.size());
        const std::string_view gap = line.substr(position, wordStart - position);
        const std::string_view word = line.substr(wordStart, wordEnd - wordStart);
        position = wordEnd;
        if (!lineStarted) {
            // The first line keeps its own leading blanks.
            result += gap;
            column = gap.size();
        } else if (column + gap.size() + word.size() > width) {
            result += "\n" + std::string(indent, ' ');
            column = indent;
        } else {
            result += gap;
            column += gap.size();
        }
        result += word;
        column += word.size();
        lineStarted = true;
    }
    std::replace(result.begin(), result.end(), kNoBreak, ' ');
    return result;
}

std::size_t hangingIndent(std::string_view line, std::size_t width) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return 0;
    }
    const std::size_t gap = line.find("  ", first);
    if (gap != std::string_view::npos) {
        const std::size_t description = line.find_first_not_of(' ', gap);
        if (description != std::string_view::npos && description <= width / 2) {
            return description;
        }
    }
    return first;
}

std::string wrapLines(std::string_view text, std::size_t width) {
    std::string result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        std::string each = line.size() <= width ? std::string(line)
                                                : wrapped(line, width, hangingIndent(line, width));
        std::replace(each.begin(), each.end(), kNoBreak, ' ');
        result += each;
        if (end == std::string_view::npos) {
            break;
        }
        result += '\n';
        text.remove_prefix(end + 1);
    }
    return result;
}

}  // namespace text
